// Whetstone KWIPS over repeated in-process runs, and the cost of keeping the benchmark's work
// with compiler barriers against making every variable volatile, measured in the same run.
#include "Statistics.h"
#include "Whetston.h"
#include "WhetstoneVolatile.h"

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
}
