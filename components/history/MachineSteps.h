#pragma once

#include "history/ChangePoints.h"
#include "history/StoredRun.h"

#include <vector>

namespace cpugauge {

// The lasting steps (FindChangePoints) in one machine's clean runs of one measured work: the runs
// of latest's measurement, machine and measurement version that raised no doubt and computed no
// wrong answer, each summarised by its median. Each step's index is that of the first run after
// it in runs, its time that run's, and its fingerprint change what changed on the machine between
// that run and its clean run before it.
//
// runs: the whole history, oldest first; latest: a run of the machine and work asked about, which
// need not be among them.
std::vector<ChangePoint> MachineSteps(const std::vector<StoredRun> &runs, const StoredRun &latest);

} // namespace cpugauge
