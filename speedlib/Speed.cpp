#include "Speed.h"

#include "SpeedIndex.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRoundsPerSample = 2'000'000;
constexpr int kSamples = 9;
constexpr auto kWarmUp = std::chrono::milliseconds(25);

volatile std::uint32_t firstValue = 2463534242u; // read at run time, so the loop cannot be folded
volatile std::uint32_t sink;

// A dependent chain of shifts and exclusive ors: every round needs the last one, so the time is
// the core's integer latency and clock, untouched by memory or vector units.
void referenceLoop()
{
    std::uint32_t x = firstValue;
    for (std::uint32_t i = 0; i < kRoundsPerSample; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }
    sink = x;
}

} // namespace

extern "C" CPUGAUGE_PLUGIN_EXPORT std::uint16_t Speed(void)
{
    // Let the core leave its idle clock before anything is timed.
    const auto warmUpEnd = Clock::now() + kWarmUp;
    while (Clock::now() < warmUpEnd)
        referenceLoop();

    // The fastest sample is the one the scheduler and interrupts disturbed least.
    auto best = Clock::duration::max();
    for (int i = 0; i < kSamples; ++i) {
        const auto start = Clock::now();
        referenceLoop();
        best = std::min(best, Clock::now() - start);
    }
    const double seconds = std::chrono::duration<double>(best).count();
    return cpugauge::SpeedIndexHundredths(seconds > 0 ? kRoundsPerSample / seconds : 1e300);
}
