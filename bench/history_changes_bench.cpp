// What `cpugauge-cli history --changes` costs over a long history, against the plain listing
// `cpugauge-cli history` and `cpugauge-cli compare` over the same one. The history is made up:
// speed and Whetstone runs in turn, five samples each, scattering by 1 % about their level as a
// bell (a generator with a fixed seed), a 3 % step every 1,000 runs of each, every other one at a
// kernel update, and one run in 30 doubtful. Each program is started afresh with its output going
// to a file, the three in turn. Prints figures; never fails on time.
//
// Usage: history_changes_bench [RUNS] [REPEATS] [FOLDER]
// With FOLDER the history is made in FOLDER/cpugauge/history.sqlite3 and kept there, for
// XDG_STATE_HOME=FOLDER cpugauge-cli ...; FOLDER must not hold a history yet.
#include "history/HistoryStore.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStepEvery = 1000; // runs of one measurement
constexpr double kStep = 0.03, kScatter = 0.01;

cpugauge::StoredRun madeRun(int index, const std::string &measurement, double level, int kernel,
                            std::mt19937_64 &random)
{
    std::normal_distribution<double> bell;
    cpugauge::StoredRun run;
    run.timeMs = 1'790'000'000'000 + static_cast<std::int64_t>(index) * 600'000;
    run.measurement = measurement;
    const double runLevel = level * (1 + kScatter * bell(random));
    for (int i = 0; i < 5; ++i)
        run.samples.push_back(runLevel * (1 + 0.001 * bell(random)));
    std::vector<double> sorted = run.samples;
    std::sort(sorted.begin(), sorted.end());
    run.value = sorted[2];
    run.text = "made";
    run.conditionsJson = "{}";
    run.version = "1.0.0.0";
    if (index / 2 % 30 == 29) // of each measurement's runs
        run.notes = {"it had the processor for only 61 % of its run time"};
    run.fingerprint = {"GenuineIntel",
                       "6",
                       "85",
                       "7",
                       "0x5003604",
                       "6.1.0-" + std::to_string(10 + kernel),
                       "",
                       "performance",
                       "0-1",
                       "glibc 2.36",
                       "cpugauge 1.0.0.0"};
    return run;
}

std::vector<cpugauge::StoredRun> madeHistory(int count)
{
    std::mt19937_64 random(20261201);
    std::vector<cpugauge::StoredRun> runs;
    for (int i = 0; i < count; ++i) {
        const int ofOne = i / 2; // runs of this measurement before this one
        const int steps = ofOne / kStepEvery;
        const double level = (i % 2 ? 55.0 : 6.1e6) * (steps % 2 ? 1 - kStep : 1);
        runs.push_back(madeRun(i, i % 2 ? "speed" : "whetstone", level, (steps + 1) / 2, random));
    }
    return runs;
}

struct Timing {
    std::vector<double> wallMs, processorMs;
};

// The program run once with `arguments`, its output going to `output`.
void timeProgram(const std::string &program, const std::vector<std::string> &arguments,
                 const std::filesystem::path &output, Timing &timing)
{
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    timing.wallMs.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    timing.processorMs.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s ended with status %d\n", program.c_str(), status);
}

void print(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("  %-40s min %7.1f  median %7.1f  max %7.1f ms\n", what, times.front(),
                times[times.size() / 2], times.back());
}

std::string textOf(const std::filesystem::path &file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char **argv)
{
    const int stored = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 21;
    const bool keep = argc > 3;
    const std::filesystem::path folder =
        keep ? std::filesystem::absolute(argv[3])
             : std::filesystem::temp_directory_path() /
                   ("cpugauge-history-changes-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    cpugauge::HistoryStore(folder / "cpugauge" / "history.sqlite3").Save(madeHistory(stored));

    const std::string program =
        (std::filesystem::path(argv[0]).parent_path() / "cpugauge-cli").string();
    struct Command {
        const char *name;
        std::vector<std::string> arguments;
        Timing timing;
    };
    Command commands[] = {{"history", {"history"}, {}},
                          {"history --changes", {"history", "--changes"}, {}},
                          {"compare", {"compare"}, {}}};
    for (int i = 0; i < repeats; ++i)
        for (Command &command : commands)
            timeProgram(program, command.arguments, folder / "out.txt", command.timing);

    std::printf("%d runs (%d of each timed measurement, a 3 %% step every %d), %d fresh "
                "processes each, in turn\n",
                stored, stored / 2, kStepEvery, repeats);
    for (const Command &command : commands) {
        std::printf("cpugauge-cli %s\n", command.name);
        print("wall time", command.timing.wallMs);
        print("processor time", command.timing.processorMs);
    }
    timeProgram(program, {"history", "--changes"}, folder / "out.txt", commands[1].timing);
    std::printf("What history --changes found:\n%s", textOf(folder / "out.txt").c_str());
    std::filesystem::remove(folder / "out.txt");
    if (!keep)
        std::filesystem::remove_all(folder);
    return 0;
}
