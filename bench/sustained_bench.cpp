// What cutting a sustained run into slices costs: the rate of a sustained run against plain
// back-to-back Whetstone runs of the same work, in alternating order over several rounds, and
// the reading that ends each slice timed on its own.
//
//   sustained_bench [ROUNDS [SECONDS]]   the cost (default 9 rounds of 2 s)
//   sustained_bench --slices SECONDS     one run's slices, as the console would have them
#include "base/Statistics.h"
#include "sustained/SustainedRun.h"
#include "whetstone/Whetston.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace cpugauge;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double kiloInstructions(int runs)
{
    return runs * (Whetston::Loop * 100.0 * Whetston::Passes);
}

// KWIPS of a sustained run, and how many whole runs it did.
std::pair<double, int> sustainedRate(const SustainedRun &sustained, double seconds)
{
    const SustainedResult result = sustained.Run({seconds, 0.1});
    int runs = 0;
    for (const SustainedSlice &slice : result.slices)
        runs += slice.runs;
    return {kiloInstructions(runs) / result.seconds, runs};
}

double plainRate(TWHETSTONE &whetstone, int runs)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        whetstone.Whetstones();
    return kiloInstructions(runs) / secondsSince(start);
}

int cost(int rounds, double seconds)
{
    TWHETSTONE whetstone;
    const SustainedRun sustained(whetstone);
    plainRate(whetstone, 10); // warm-up
    std::vector<double> ratios;
    int runs = 0;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so that drift in the machine hits both alike; the plain
        // runs do the work of the sustained run before them, or else of the last one.
        double sliced = 0, plain = 0;
        if (round % 2 == 0) {
            std::tie(sliced, runs) = sustainedRate(sustained, seconds);
            plain = plainRate(whetstone, runs);
        } else {
            plain = plainRate(whetstone, runs);
            std::tie(sliced, runs) = sustainedRate(sustained, seconds);
        }
        ratios.push_back(sliced / plain);
        std::printf("round %d: %d runs, sliced %.0f KWIPS, plain %.0f KWIPS, ratio %.4f\n",
                    round + 1, runs, sliced, plain, ratios.back());
    }
    const Summary summary = Summarise(ratios);
    std::printf("sliced / plain: median %.4f (%.2f %% slower), smallest %.4f, largest %.4f\n",
                summary.median, (1 - summary.median) * 100, summary.smallest, summary.largest);

    // The reading between two slices alone, as the run takes it.
    const ConditionsProbe probe;
    const ThrottleReader throttle;
    std::vector<double> readUs;
    for (int i = 0; i < 501; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const ConditionsSnapshot snapshot = probe.After();
        const auto throttling = throttle.ReadThrottling();
        const Conditions between = probe.Between(snapshot, snapshot);
        readUs.push_back(secondsSince(start) * 1e6);
        (void)throttling;
        (void)between;
    }
    const double us = Summarise(readUs).median;
    std::printf("reading between slices: median %.1f us, %.3f %% of a slice of 100 ms\n", us,
                us / 1e5 * 100);
    return 0;
}

std::string optional(const std::optional<double> &value, const char *format)
{
    if (!value)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

int slices(double seconds)
{
    TWHETSTONE whetstone;
    const SustainedRun sustained(whetstone);
    const SustainedResult result = sustained.Run({seconds, 0.1});
    std::printf("%7s %6s %4s %9s %6s %6s %5s %9s  %s\n", "start_s", "ms", "runs", "kwips", "mhz",
                "temp", "own%", "throttled", "reasons");
    for (const SustainedSlice &slice : result.slices) {
        std::string reasons;
        for (const SustainedReason reason : slice.reasons)
            reasons += std::string(reasons.empty() ? "" : ",") + ReasonKey(reason);
        const std::string throttled =
            slice.quota ? std::to_string(slice.quota->throttledUs / 1000) + " ms" : "-";
        std::printf("%7.2f %6.1f %4d %9.0f %6s %6s %5s %9s  %s\n", slice.startSeconds,
                    slice.seconds * 1000, slice.runs, slice.kwips,
                    optional(slice.ClockMHz(), "%.0f").c_str(),
                    optional(slice.conditions.temperatureC, "%.1f").c_str(),
                    optional(slice.conditions.OwnShare(), "%.0f").c_str(), throttled.c_str(),
                    reasons.c_str());
    }
    const SustainedSummary &summary = result.summary;
    std::printf(
        "peak %s KWIPS, sustained %s KWIPS, ratio %s, first fall %s s, quota %s\n",
        optional(summary.peakKwips, "%.0f").c_str(),
        optional(summary.sustainedKwips, "%.0f").c_str(), optional(summary.ratio, "%.3f").c_str(),
        optional(summary.firstFallSeconds, "%.2f").c_str(),
        result.quota ? optional(result.quota->Processors(), "%.2f processors").c_str() : "none");
    std::printf("slices naming each reason:");
    for (const auto &[reason, count] : summary.reasonSlices)
        std::printf(" %s %d", ReasonKey(reason), count);
    std::printf("\nhottest %s C, quota throttled %s ms\n",
                optional(summary.hottestC, "%.1f").c_str(),
                optional(summary.quotaThrottledMs, "%.0f").c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--slices") == 0)
        return slices(std::atof(argv[2]));
    return cost(argc > 1 ? std::atoi(argv[1]) : 9, argc > 2 ? std::atof(argv[2]) : 2);
}
