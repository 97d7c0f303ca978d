/*
 * Converts a rate of reference-loop rounds per second into the speed index in hundredths; NaN or
 * non-positive rates give 0.
 */
#include "SpeedIndex.h"

#include <algorithm>
#include <cmath>

namespace cpugauge {

std::uint16_t SpeedIndexHundredths(double roundsPerSecond)
{
    if (std::isnan(roundsPerSecond) || roundsPerSecond <= 0)
        return 0;
    // For example, 25e6 rounds per second gives round(250.0), an index of 2.50.
    const double hundredths = std::round(100.0 * roundsPerSecond / kReferenceRoundsPerSecond);
    // Clamping before the cast keeps huge or infinite rates at 65535.
    return static_cast<std::uint16_t>(std::min(hundredths, 65535.0));
}

} // namespace cpugauge
