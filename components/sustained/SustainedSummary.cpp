/*
 * Reduces a run's slices to its peak, its sustained figure, their ratio, the first fall, the
 * reasons counted, the hottest temperature and the quota's total stops. The peak-based figures are
 * set when some slice starts inside the peak window; the counts and totals come from every slice.
 */
#include "sustained/SustainedSummary.h"

#include "base/Statistics.h"

#include <algorithm>

namespace cpugauge {

namespace {

// The first of the best slices that start within the peak's window.
std::optional<std::size_t> peakSlice(const std::vector<SustainedSlice> &slices)
{
    std::optional<std::size_t> peak;
    for (std::size_t i = 0; i < slices.size(); ++i)
        if (slices[i].startSeconds < kPeakWindowSeconds &&
            (!peak || slices[i].kwips > slices[*peak].kwips))
            peak = i;
    return peak;
}

// The last half of an odd count holds the middle slice too.
double lastHalfMedian(const std::vector<SustainedSlice> &slices)
{
    std::vector<double> kwips;
    // Starts at half the count rounded down: 5 slices give indices 2 to 4.
    for (std::size_t i = slices.size() / 2; i < slices.size(); ++i)
        kwips.push_back(slices[i].kwips);
    return Summarise(std::move(kwips)).median;
}

// Compared without a division, so that exactly 10 % below is a fall.
std::optional<double> firstFall(const std::vector<SustainedSlice> &slices, std::size_t peak)
{
    const double best = slices[peak].kwips;
    for (std::size_t i = peak + 1; i < slices.size(); ++i)
        if ((best - slices[i].kwips) * 100 >= best * kFallFromPeakPercent)
            return slices[i].startSeconds;
    return std::nullopt;
}

} // namespace

SustainedSummary SustainedSummary::Of(const std::vector<SustainedSlice> &slices)
{
    SustainedSummary summary;
    if (const auto peak = peakSlice(slices)) {
        summary.peakKwips = slices[*peak].kwips;
        summary.sustainedKwips = lastHalfMedian(slices);
        // A zero peak leaves the ratio empty.
        if (*summary.peakKwips > 0)
            summary.ratio = *summary.sustainedKwips / *summary.peakKwips;
        summary.firstFallSeconds = firstFall(slices, *peak);
    }
    for (const SustainedSlice &slice : slices) {
        for (const SustainedReason reason : slice.reasons)
            ++summary.reasonSlices[reason];
        if (const auto &c = slice.conditions.temperatureC)
            summary.hottestC = std::max(summary.hottestC.value_or(*c), *c);
        if (slice.quota)
            summary.quotaThrottledMs =
                summary.quotaThrottledMs.value_or(0) + slice.quota->throttledUs / 1000.0;
    }
    return summary;
}

} // namespace cpugauge
