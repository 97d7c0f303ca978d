#pragma once

#include "history/StoredRun.h"

#include <string>
#include <vector>

namespace cpugauge {

// A run's answer against the history: the first kept run of the same measurement whose answer
// held, computed by the same software on the same processor, is the reference, and a later run
// of that software on that processor that computed otherwise is wrong. Other software (another
// build, maths library or feature set) or another processor may rightly compute otherwise.
//
// What disagreed, or empty when the run agrees, has no answer, or has no reference yet.
std::string AnswerDisagreement(const std::vector<StoredRun> &earlier, const StoredRun &run);

// Marks result's answer wrong where it disagrees with the earlier runs, taken now on this machine.
void CheckAnswerAgainst(const std::vector<StoredRun> &earlier, MeasurementResult &result);

} // namespace cpugauge
