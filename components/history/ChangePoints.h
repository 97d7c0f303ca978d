#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cpugauge {

// A lasting step in a machine's figures: from one run on, its runs settle at another level.
struct ChangePoint {
    std::size_t index = 0;    // the first value after the step
    double changePercent = 0; // the median after it against the median before it, each taken
                              // between this step and its neighbours (or the series' ends)
    double confidence = 0;    // 1 - p: Student's t's between those two stretches, times the
                              // places between them the step could have been put at
    // Left for the caller, who knows the runs behind the values.
    std::int64_t timeMs = 0;       // of the first run after the step
    std::string fingerprintChange; // what changed on the machine there, if anything
};

// The steps in a series of values, oldest first; in order of index. A stretch is split where its
// two sides' means differ most, in the whole stretch or in one of its overlapping windows of
// halving widths (so that a step later undone is found too), if Student's t finds the split
// significant once multiplied by the places looked at; then each side is split again. Each step
// then moves to where it best divides its neighbours, and the steps that do not hold between them,
// not significant or smaller than compare's kMinChangePercent, are dropped, the weakest first. No
// random draws: the same values always give the same steps.
//
// values: the median of each clean run of one measurement on one machine; positive.
std::vector<ChangePoint> FindChangePoints(const std::vector<double> &values);

// Runs needed on each side of a step: with three, one stray run cannot set a side's median. A
// step at the end is reported once this many runs follow it, if they are then enough to be sure.
inline constexpr std::size_t kMinStepRuns = 3;
// The chance an unchanged series still shows a step, allowed for every place a step was looked
// for: the same risk compare takes with one run.
inline constexpr double kStepSignificance = 0.05;

} // namespace cpugauge
