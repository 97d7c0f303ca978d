#pragma once

#include <cstdint>

namespace cpugauge {

// Rounds of the reference loop per second that make an index of 1.00.
inline constexpr double kReferenceRoundsPerSecond = 10e6;

// The index in hundredths, rounded, saturating at 65535 rather than wrapping.
std::uint16_t SpeedIndexHundredths(double roundsPerSecond);

} // namespace cpugauge
