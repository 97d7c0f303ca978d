#include "Speed.h"

#include "SpeedIndex.h"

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

// The fastest sample is the one the scheduler and interrupts disturbed least.
std::uint16_t measure(cpugauge::SpeedPlugin::BetweenSamples between, void *context, int *kept)
{
    // Let the core leave its idle clock before anything is timed.
    const auto warmUpEnd = Clock::now() + kWarmUp;
    while (Clock::now() < warmUpEnd)
        referenceLoop();

    auto best = Clock::duration::max();
    int fastest = -1;
    for (int i = 0; i < kSamples; ++i) {
        if (between)
            between(context, i);
        const auto start = Clock::now();
        referenceLoop();
        const auto took = Clock::now() - start;
        if (took < best) {
            best = took;
            fastest = i;
        }
    }
    if (between)
        between(context, kSamples);
    if (kept)
        *kept = fastest;
    const double seconds = std::chrono::duration<double>(best).count();
    return cpugauge::SpeedIndexHundredths(seconds > 0 ? kRoundsPerSample / seconds : 1e300);
}

} // namespace

extern "C" CPUGAUGE_PLUGIN_EXPORT std::uint16_t Speed(void)
{
    return measure(nullptr, nullptr, nullptr);
}

extern "C" CPUGAUGE_PLUGIN_EXPORT std::uint16_t
SpeedSampled(cpugauge::SpeedPlugin::BetweenSamples between, void *context, int *kept)
{
    return measure(between, context, kept);
}
