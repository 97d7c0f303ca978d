#pragma once

#include "base/FormatSettings.h"
#include "history/ChangePoints.h"
#include "history/StoredRun.h"

#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// The runs whose steps are looked for, oldest first: those of like's measurement, machine and
// measured work that raised no doubt and computed no wrong answer, across every change on that
// machine (the kernel, the build, ...), since such a change is what a step may be. like need not
// be among runs: the fleet asks about a run it may not keep.
std::vector<const StoredRun *> CleanRunsOf(const std::vector<StoredRun> &runs,
                                           const StoredRun &like);
// Those of the latest run of measurement; none without one.
std::vector<const StoredRun *> CleanRunsOfLatestMachine(const std::vector<StoredRun> &runs,
                                                        const std::string &measurement);

// The steps in those runs' medians, each with the time of its first run and what changed on the
// machine from the run before it to that one, if anything; each index is among those runs.
std::vector<ChangePoint> StepsInRuns(const std::vector<const StoredRun *> &clean);

// A step counts as the runs' trend while it is among this many latest clean runs.
inline constexpr std::size_t kTrendRuns = 20;

// The last of the steps in `runs` clean runs, if it is recent: among the last kTrendRuns, or after
// the first run of those the latest is held to (referenceBegin, its index among the clean runs),
// which then mix two levels.
std::optional<ChangePoint> TrendOf(const std::vector<ChangePoint> &steps, std::size_t runs,
                                   std::size_t referenceBegin);

// "-4.2 %", "+0.0 %": the sign always shown.
std::string SignedPercentText(double percent, const FormatSettings &settings);
// "99.1 % confidence", "over 99.9 % confidence"; confidence from 0 to 1.
std::string ConfidenceText(double confidence, const FormatSettings &settings);

} // namespace cpugauge
