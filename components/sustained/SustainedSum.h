#pragma once

#include "sustained/SustainedRun.h"

#include <vector>

namespace cpugauge {

// Sustained runs made at once, one on each processor, started together and sliced on the clock
// (SustainedOptions::onTheClock), so that the i-th slices of all of them cover the same time.

// The i-th slices of the runs as one: their KWIPS and their Whetstone runs summed, from the
// first start to the last end; every reason any of them named; their conditions combined, the
// processors left unnamed; the quota's stops and the clock's fall the most any of them saw (the
// cgroup's counters are the same for all of them).
SustainedSlice SumOfSlices(const std::vector<SustainedSlice> &slices);

// What the runs on cpus came to together: as many summed slices as every run has (one stopped
// sooner ends them); the peak, the sustained figure and the fall of those sums; the reasons
// counted in every processor's slices; every slice of every run held to the same answer.
SustainedResult SumOfRuns(const std::vector<int> &cpus,
                          const std::vector<std::vector<SustainedSlice>> &runs);

} // namespace cpugauge
