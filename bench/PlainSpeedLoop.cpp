// A plain timed loop of the speed index's kind, as a program of its own: the same dependent chain
// of xorshift steps after the same warm-up, the fastest of as many samples, timed in the program's
// own process. Prints its index in hundredths, as CPU.dll returns it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::uint32_t seed = 2463534242u;
volatile std::uint32_t sink;

void chain()
{
    std::uint32_t x = seed;
    for (std::uint32_t i = 0; i < 2'000'000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }
    sink = x;
}

} // namespace

int main()
{
    const auto warmUpEnd = Clock::now() + std::chrono::milliseconds(25);
    while (Clock::now() < warmUpEnd)
        chain();
    auto best = Clock::duration::max();
    for (int i = 0; i < 9; ++i) {
        const auto start = Clock::now();
        chain();
        best = std::min(best, Clock::now() - start);
    }
    // An index of 1.00 is ten million rounds a second.
    const double roundsPerSecond = 2'000'000 / std::chrono::duration<double>(best).count();
    std::printf("%.0f\n", roundsPerSecond / 1e7 * 100);
}
