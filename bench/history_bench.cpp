// What the history costs: the time saving adds to a run, and `cpugauge-cli history` and
// `cpugauge-cli compare` over a history of many runs, each started afresh with its output going
// to a file. Prints figures; never fails on time.
//
// Usage: history_bench [RUNS_STORED] [REPEATS]
#include "cpu/CPU32.h"
#include "cpugauge-version.h"
#include "history/HistoryStore.h"
#include "measure/Measurer.h"
#include "speed/CPU.h"
#include "whetstone/Whetston.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double median, p90, largest;
};

Figures figuresOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10], times.back()};
}

void print(const char *what, const Figures &f)
{
    std::printf("%-44s median %7.2f ms  90th %7.2f ms  largest %7.2f ms\n", what, f.median, f.p90,
                f.largest);
}

// The program's run time, its output going to a file; its processor time (user and system) into
// cpuMs, which a busy machine moves less.
double timeProgram(const std::string &program, const char *command,
                   const std::filesystem::path &output, std::vector<double> &cpuMs)
{
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        execl(program.c_str(), program.c_str(), command, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double ms = msSince(start);
    cpuMs.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        std::fprintf(stderr, "%s %s ended with status %d\n", program.c_str(), command, status);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace cpugauge;
    const int stored = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 21;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("cpugauge-history-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    const HistoryStore store(folder / "cpugauge" / "history.sqlite3");

    // A real run to keep, then the same saved over and over into a growing history.
    TComponent owner;
    auto *cpu = new TCPU32(&owner);
    auto *speed = new TCPU_Speed(&owner);
    auto *whetstone = new TWHETSTONE(&owner);
    const Measurer measurer(*cpu, *speed, *whetstone);
    std::vector<double> runTimes, saveTimes;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        const MeasurementResult result = measurer.Run(Measurement::Whetstone, FormatSettings());
        runTimes.push_back(msSince(start));
        start = Clock::now();
        store.Save({StoredRunOf(result, CPUGAUGE_VERSION)});
        saveTimes.push_back(msSince(start));
    }
    print("a Whetstone run", figuresOf(runTimes));
    print("keeping it (fingerprint, check, save, fold)", figuresOf(saveTimes));

    // A history of `stored` runs of both timed measurements, the latest one clean.
    const MeasurementResult result = measurer.Run(Measurement::Whetstone, FormatSettings(), 5);
    StoredRun run = StoredRunOf(result, CPUGAUGE_VERSION);
    run.notes.clear();
    std::vector<StoredRun> runs;
    for (int i = 0; i < stored; ++i) {
        run.measurement = i % 2 ? "speed" : "whetstone";
        run.timeMs += 1000;
        runs.push_back(run);
    }
    store.Save(runs);

    const std::string program =
        (std::filesystem::path(argv[0]).parent_path() / "cpugauge-cli").string();
    std::vector<double> versionTimes, historyTimes, compareTimes, saveIntoFull;
    std::vector<double> versionCpu, historyCpu, compareCpu;
    for (int i = 0; i < repeats; ++i) {
        // What starting the program costs alone, for a yardstick.
        versionTimes.push_back(
            timeProgram(program, "--version", folder / "version.txt", versionCpu));
        historyTimes.push_back(timeProgram(program, "history", folder / "history.txt", historyCpu));
        compareTimes.push_back(timeProgram(program, "compare", folder / "compare.txt", compareCpu));
        const auto start = Clock::now();
        store.Save({StoredRunOf(result, CPUGAUGE_VERSION)});
        saveIntoFull.push_back(msSince(start));
    }
    const std::string title = " over " + std::to_string(stored) + " runs";
    print(("keeping a run" + title).c_str(), figuresOf(saveIntoFull));
    print("cpugauge-cli --version (starting alone)", figuresOf(versionTimes));
    print(("cpugauge-cli history" + title).c_str(), figuresOf(historyTimes));
    print(("cpugauge-cli compare" + title).c_str(), figuresOf(compareTimes));
    print("  processor time of --version", figuresOf(versionCpu));
    print("  processor time of history", figuresOf(historyCpu));
    print("  processor time of compare", figuresOf(compareCpu));
    std::filesystem::remove_all(folder);
    return 0;
}
