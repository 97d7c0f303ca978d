/*
 * Sorts the readings to take the median, the mean of the middle two for an even count, together
 * with the extremes. The spread is the range over the median in percent.
 */
#include "base/Statistics.h"

#include <algorithm>

namespace cpugauge {

Summary Summarise(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    // Example: 1, 2, 3, 10 gives median 2.5 and spread (10 - 1) / 2.5 * 100 = 360; a zero median
    // gives spread 0 instead of a division by zero.
    const double spread = median != 0 ? (samples.back() - samples.front()) / median * 100 : 0;
    return {median, spread, samples.front(), samples.back()};
}

} // namespace cpugauge
