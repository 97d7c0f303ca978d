// The speed index over repeated reads of the real CPU.dll (median, spread, time per read), and
// what running the plug-in in its host process costs: one read of a plug-in whose Speed does no
// work, through the host and loaded, called and released in this process.
#include "base/Statistics.h"
#include "speed-host/SharedLibrary.h"
#include "speed/CPU.h"
#include "speed/SpeedPlugin.h"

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
    fs::copy_file(SPEED_HOST, nullDir / "cpugauge-speed-host",
                  fs::copy_options::overwrite_existing);
    speed.SetSearchDirs({nullDir});
    constexpr int kCalls = 200;
    std::vector<double> hostedUs, inProcessUs;
    for (int i = 0; i < kCalls; ++i) {
        auto start = std::chrono::steady_clock::now();
        speed.CallSpeed();
        hostedUs.push_back(millisecondsSince(start) * 1000);

        start = std::chrono::steady_clock::now();
        cpugauge::SharedLibrary library;
        library.Open(nullDir / "CPU.dll");
        reinterpret_cast<cpugauge::SpeedPlugin::Function>(
            library.Symbol(cpugauge::SpeedPlugin::kSymbol))();
        library.Close();
        inProcessUs.push_back(millisecondsSince(start) * 1000);
    }
    const double hosted = cpugauge::Summarise(hostedUs).median;
    const double inProcess = cpugauge::Summarise(inProcessUs).median;
    std::printf("one read of a plug-in that does no work (median of %d, alternating):\n", kCalls);
    std::printf("  in its host process: %.0f us\n", hosted);
    std::printf("  in this process:     %.0f us\n", inProcess);
    std::printf("  the host costs %.2f ms a read, %.1f %% of the median read above\n",
                (hosted - inProcess) / 1000,
                (hosted - inProcess) / 1000 / readSummary.median * 100);
    fs::remove_all(nullDir);
}
