#pragma once

#include "sustained/SustainedSlice.h"

#include <map>
#include <optional>
#include <vector>

namespace cpugauge {

// The peak is looked for in the run's first seconds, before a quota's or the heat's effect
// shows; a fall is a slice this far below it.
inline constexpr double kPeakWindowSeconds = 5;
inline constexpr double kFallFromPeakPercent = 10;

// What a sustained run comes to, from its slices alone.
struct SustainedSummary {
    std::optional<double> peakKwips;      // the best slice starting in the first 5 s
    std::optional<double> sustainedKwips; // the median of the last half of the slices
    std::optional<double> ratio;          // sustained over peak
    // Where the first slice after the peak's that fell 10 % or more below it started; empty
    // where none did.
    std::optional<double> firstFallSeconds;
    std::map<SustainedReason, int> reasonSlices; // how many slices named each reason
    std::optional<double> hottestC;              // of the slices' temperatures
    std::optional<double> quotaThrottledMs;      // the quota's stops over all the slices

    static SustainedSummary Of(const std::vector<SustainedSlice> &slices);
};

} // namespace cpugauge
