#pragma once

#include "MeasuredRun.h"
#include "base/FormatSettings.h"

#include <string>

namespace cpugauge {

// The report for people, in their settings: a line for each figure, with the median and range of
// repeated readings and one note line when something made it doubtful; then every core as a
// compact table, one row per processor, and one summary line with the efficiency and the reasons.
// What failed is said on standard error, not here.
std::string TextReport(const MeasuredRun &run, const FormatSettings &settings);

} // namespace cpugauge
