// The speed index over repeated reads of the real CPU.dll (median, spread, time per read), and
// the cost of one load-call-release of a plug-in whose Speed does no work.
#include "CPU.h"
#include "Statistics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// The middle half's width against the median: unlike the full spread, one disturbed read does
// not move it.
double interquartilePercent(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return (values[3 * n / 4] - values[n / 4]) / values[n / 2] * 100;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main()
{
    namespace fs = std::filesystem;
    constexpr int kReads = 21;

    cpugauge::TCPU_Speed speed;
    speed.SetSearchDirs({fs::path(REAL_PLUGIN).parent_path()});
    std::vector<double> index, readMs;
    for (int i = 0; i < kReads; ++i) {
        const auto start = std::chrono::steady_clock::now();
        index.push_back(speed.CallSpeed() * 0.01);
        readMs.push_back(millisecondsSince(start));
    }
    const cpugauge::Summary indexSummary = cpugauge::Summarise(index);
    const cpugauge::Summary readSummary = cpugauge::Summarise(readMs);
    std::printf("speed index: %d reads, median %.2f, spread %.1f %%, interquartile %.1f %%\n",
                kReads, indexSummary.median, indexSummary.spreadPercent,
                interquartilePercent(index));
    std::printf("time per read: median %.1f ms, longest %.1f ms\n", readSummary.median,
                *std::max_element(readMs.begin(), readMs.end()));

    const fs::path nullDir = fs::temp_directory_path() / "cpugauge-speed-bench";
    fs::create_directories(nullDir);
    fs::copy_file(NULL_PLUGIN, nullDir / "CPU.dll", fs::copy_options::overwrite_existing);
    speed.SetSearchDirs({nullDir});
    constexpr int kCalls = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        speed.CallSpeed();
    std::printf("load-call-release: %.1f us each (%d calls)\n",
                millisecondsSince(start) * 1000 / kCalls, kCalls);
    fs::remove_all(nullDir);
}
