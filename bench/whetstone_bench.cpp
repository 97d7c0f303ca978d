// Whetstone KWIPS over repeated in-process runs, and the cost of keeping the benchmark's work
// with compiler barriers against making every variable volatile, measured in the same run.
#include "WhetstoneVolatile.h"
#include "base/Statistics.h"
#include "conditions/ConditionsProbe.h"
#include "whetstone/Whetston.h"

#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    constexpr int kRuns = 41;
    cpugauge::TWHETSTONE whetstone;
    std::vector<double> kwips, barrierMs, volatileMs;
    for (int i = 0; i < 3; ++i) { // warm-up
        whetstone.Whetstones();
        VolatileWhetstoneMilliseconds();
    }
    for (int i = 0; i < kRuns; ++i) { // alternate, so drift in the machine hits both alike
        kwips.push_back(whetstone.Whetstones());
        barrierMs.push_back(cpugauge::Whetston::EndTicks - cpugauge::Whetston::StartTicks);
        volatileMs.push_back(VolatileWhetstoneMilliseconds());
    }
    const cpugauge::Summary rate = cpugauge::Summarise(kwips);
    const cpugauge::Summary barrier = cpugauge::Summarise(barrierMs);
    const cpugauge::Summary plain = cpugauge::Summarise(volatileMs);
    std::printf("whetstone: %d runs, median %.0f KWIPS, spread %.1f %%\n", kRuns, rate.median,
                rate.spreadPercent);
    std::printf("run time:  barriers %.2f ms (spread %.1f %%), volatile %.2f ms (spread %.1f %%)\n",
                barrier.median, barrier.spreadPercent, plain.median, plain.spreadPercent);
    std::printf("barriers / volatile: %.3f\n", barrier.median / plain.median);

    // What reading the conditions before and after a run adds to it.
    const cpugauge::ConditionsProbe probe;
    std::vector<double> probeMs;
    for (int i = 0; i < 201; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto before = probe.Before();
        const auto conditions = probe.Between(before, probe.After());
        probeMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    const double readMs = cpugauge::Summarise(probeMs).median;
    std::printf("conditions before and after: %.1f us, %.2f %% of a Whetstone run\n", readMs * 1000,
                readMs / barrier.median * 100);
}
