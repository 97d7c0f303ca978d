#pragma once

#include "MeasuredRun.h"

#include <string>

namespace cpugauge {

// The report for programs: the version; the machine's processor by name where it was read, null
// for whatever the system does not tell, never 0; then a member for each measurement named, in
// that order, with raw values, C-locale text and its conditions (ConditionsJson.h), or the error
// that stopped it; then every core: the offer, each processor's samples and conditions, the sums
// and the reasons. UTF-8: bytes that are not (a plug-in's message may hold any) become U+FFFD.
std::string JsonReport(const MeasuredRun &run);

} // namespace cpugauge
