// Whether the host's readings between the speed plug-in's samples disturb the samples: the index
// from Speed and from SpeedSampled with a start and an end reading at every boundary, as the host
// takes them, alternating in this process; and how long one boundary's readings take.
#include "base/Statistics.h"
#include "conditions/ConditionsProbe.h"
#include "speed-host/SharedLibrary.h"
#include "speed/SpeedPlugin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// State shared with readAround through its void* context; starts and ends hold one snapshot per
// sample, and because an end is pushed before the next start, ends[k] closes the sample that
// starts[k] opened.
struct Readings {
    const cpugauge::ConditionsProbe *probe = nullptr;
    std::vector<cpugauge::ConditionsSnapshot> starts, ends;
    double boundaryUs = 0; // summed over every boundary
    int boundaries = 0;
};

// Called at each boundary between samples: with finished above zero a sample has just ended, so
// its end is read before the next start. The first boundary takes only a start, yet its time still
// counts in boundaryUs and boundaries.
extern "C" void readAround(void *context, int finished)
{
    auto &readings = *static_cast<Readings *>(context);
    const auto start = Clock::now();
    if (finished > 0)
        readings.ends.push_back(readings.probe->SampleEnd());
    readings.starts.push_back(readings.probe->SampleStart());
    readings.boundaryUs += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    ++readings.boundaries;
}

// The quartiles and the middle half's width against the median.
void show(const char *name, std::vector<double> values)
{
    // The copy is sorted so that n / 4 and 3 * n / 4 index the quartiles; with 41 values these are
    // indices 10 and 30, and the median index 20.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = cpugauge::Summarise(values).median;
    std::printf("  %-32s median %.2f, quartiles %.2f and %.2f (%.1f %%), from %.2f to %.2f\n", name,
                median, values[n / 4], values[3 * n / 4],
                (values[3 * n / 4] - values[n / 4]) / median * 100, values.front(), values.back());
}

} // namespace

int main()
{
    constexpr int kCalls = 41;
    cpugauge::SharedLibrary library;
    if (!library.Open(std::filesystem::absolute(REAL_PLUGIN))) {
        std::fprintf(stderr, "%s\n", library.Error().c_str());
        return 1;
    }
    const auto speed = reinterpret_cast<cpugauge::SpeedPlugin::Function>(
        library.Symbol(cpugauge::SpeedPlugin::kSymbol));
    const auto sampled = reinterpret_cast<cpugauge::SpeedPlugin::SampledFunction>(
        library.Symbol(cpugauge::SpeedPlugin::kSampledSymbol));
    // Either symbol missing ends the bench with the library's error and status 1.
    if (!speed || !sampled) {
        std::fprintf(stderr, "%s\n", library.Error().c_str());
        return 1;
    }
    const cpugauge::ConditionsProbe probe;
    std::vector<double> plain, read, keptOwn;
    // One Readings over every call: starts and ends are cleared per call, but boundaryUs and
    // boundaries add up over all 41 sampled calls, so the printed average covers every boundary
    // read.
    Readings readings{&probe, {}, {}, 0, 0};
    for (int i = 0; i < kCalls; ++i) {
        plain.push_back(speed() * 0.01);
        readings.starts.clear();
        readings.ends.clear();
        // kept starts at -1, so a call that leaves it unset adds nothing to keptOwn; the check
        // against ends.size() keeps the index within the pairs actually read.
        int kept = -1;
        read.push_back(sampled(readAround, &readings, &kept) * 0.01);
        if (kept >= 0 && static_cast<std::size_t>(kept) < readings.ends.size()) {
            const auto own = probe.Between(readings.starts[kept], readings.ends[kept]).OwnShare();
            // A share that cannot be worked out shows as -1 among the percentages.
            keptOwn.push_back(own.value_or(-1));
        }
    }
    std::printf("speed index, %d calls of each, alternating in one process:\n", kCalls);
    show("Speed", plain);
    show("SpeedSampled, read between", read);
    // Ratio of the medians less one, so 100.5 against 100.0 prints +0.50 %.
    std::printf("  the readings move the median by %+.2f %%\n",
                (cpugauge::Summarise(read).median / cpugauge::Summarise(plain).median - 1) * 100);
    std::printf("one boundary's readings (an end and a start): %.1f us on average over %d\n",
                readings.boundaryUs / readings.boundaries, readings.boundaries);
    show("kept sample's share, %", keptOwn);
}
