// Whetstone KWIPS over repeated in-process runs, and its run time against two plain Whetstones
// doing the same work, one with every variable volatile and one kept by a compiler barrier at the
// top of each loop iteration, measured alternately in the same run. Then what the conditions and
// the digest of the answer add to a run.
#include "WhetstoneBarrier.h"
#include "WhetstoneVolatile.h"
#include "base/Statistics.h"
#include "conditions/ConditionsProbe.h"
#include "whetstone/AnswerDigest.h"
#include "whetstone/AnswerSoftware.h"
#include "whetstone/Whetston.h"

#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    constexpr int kRuns = 41;
    cpugauge::TWHETSTONE whetstone;
    std::vector<double> kwips, cpugaugeMs, volatileMs, barrierMs;
    for (int i = 0; i < 3; ++i) { // warm-up
        whetstone.Whetstones();
        VolatileWhetstoneMilliseconds();
        BarrierWhetstoneMilliseconds();
    }
    for (int i = 0; i < kRuns; ++i) { // alternate, so drift in the machine hits all alike
        kwips.push_back(whetstone.Whetstones());
        cpugaugeMs.push_back(cpugauge::Whetston::EndTicks - cpugauge::Whetston::StartTicks);
        volatileMs.push_back(VolatileWhetstoneMilliseconds());
        barrierMs.push_back(BarrierWhetstoneMilliseconds());
    }
    // Read once per process, at the end of its first Whetstone run; timed at its first call here,
    // once the program has started as the real one has (its first allocation alone takes 0.1 ms).
    const auto softwareStart = std::chrono::steady_clock::now();
    const std::string &software = cpugauge::AnswerSoftware();
    const double softwareMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - softwareStart)
            .count();
    const cpugauge::Summary rate = cpugauge::Summarise(kwips);
    const cpugauge::Summary ours = cpugauge::Summarise(cpugaugeMs);
    const cpugauge::Summary plain = cpugauge::Summarise(volatileMs);
    const cpugauge::Summary barrier = cpugauge::Summarise(barrierMs);
    std::printf("whetstone: %d runs, median %.0f KWIPS, spread %.1f %%\n", kRuns, rate.median,
                rate.spreadPercent);
    std::printf("run time:  cpugauge %.2f ms (spread %.1f %%), plain volatile %.2f ms (spread %.1f "
                "%%), plain barrier-kept %.2f ms (spread %.1f %%)\n",
                ours.median, ours.spreadPercent, plain.median, plain.spreadPercent, barrier.median,
                barrier.spreadPercent);
    // As rates, like the front-ends' figures: above 1 is faster than the plain one.
    std::printf("cpugauge / plain volatile: %.3f\n", plain.median / ours.median);
    std::printf("cpugauge / plain barrier-kept: %.3f\n", barrier.median / ours.median);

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
                readMs / ours.median * 100);

    // What the digest of the final values adds to each run: the first in the process, whose code
    // runs for the first time, then over many digests at a time.
    const auto firstStart = std::chrono::steady_clock::now();
    volatile std::uint64_t sink = cpugauge::AnswerDigest();
    const double firstDigestMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - firstStart)
            .count();
    constexpr int kDigests = 10000;
    std::vector<double> digestNs;
    for (int i = 0; i < 101; ++i) {
        const auto start = std::chrono::steady_clock::now();
        for (int j = 0; j < kDigests; ++j)
            sink = sink ^ cpugauge::AnswerDigest();
        digestNs.push_back(
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count() /
            kDigests);
    }
    const double digestMs = cpugauge::Summarise(digestNs).median / 1e6;
    std::printf("answer digest: %.0f ns, %.4f %% of a Whetstone run; the first in the process "
                "%.1f us, %.3f %%\n",
                digestMs * 1e6, digestMs / ours.median * 100, firstDigestMs * 1000,
                firstDigestMs / ours.median * 100);
    std::printf("answer software, once per process: %.1f us, %.3f %% of a Whetstone run (%s)\n",
                softwareMs * 1000, softwareMs / ours.median * 100, software.c_str());
}
