// Starts cpugauge's window, a minimal Qt window and minimal ones with a line of text or a button in
// turn and prints, for each, the median time from exec until the window is first painted and the
// median peak resident memory. The empty window never loads a font, which is much of the
// difference.
//
// Usage: window_startup_bench [RUNS]. Without DISPLAY the windows use Qt's offscreen platform.
// The programs inherit this one's processor, which it changes between rounds.
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Sample {
    double shownMs;
    long peakKb;
};

long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

struct Program {
    const char *name;
    std::string path;
    const char *extra; // a second argument, or nullptr
};

bool Run(const Program &program, Sample &sample)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

    const std::string start = std::to_string(MonotonicNanoseconds());
    char *argv[] = {const_cast<char *>(program.path.c_str()), const_cast<char *>(start.c_str()),
                    const_cast<char *>(program.extra), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);

    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    if (std::sscanf(output.c_str(), "shown_ms %lf", &sample.shownMs) != 1)
        return false;
    sample.peakKb = usage.ru_maxrss;
    return true;
}

template <class T> T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const auto dir = std::filesystem::canonical("/proc/self/exe").parent_path();
    const Program programs[] = {
        {"cpugauge", (dir / "bench_window_cpugauge").string(), nullptr},
        {"minimal window", (dir / "bench_window_minimal").string(), nullptr},
        {"minimal + text", (dir / "bench_window_minimal").string(), "label"},
        {"minimal + button", (dir / "bench_window_minimal").string(), "button"},
    };
    constexpr int kPrograms = 4;

    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string runtime;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        char pattern[] = "/tmp/cpugauge-bench-XXXXXX";
        if (mkdtemp(pattern))
            runtime = pattern;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }

    // Each round of the four keeps to one processor, the next round to the next: left to the
    // scheduler, the medians scatter by a quarter between runs of the bench.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);

    std::vector<double> shown[kPrograms];
    std::vector<long> peak[kPrograms];
    for (int run = 0; run < runs; ++run) {
        if (!processors.empty()) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processors[static_cast<std::size_t>(run) % processors.size()], &one);
            sched_setaffinity(0, sizeof one, &one);
        }
        for (int which = 0; which < kPrograms; ++which) {
            Sample sample{};
            if (!Run(programs[which], sample)) {
                std::fprintf(stderr, "%s failed\n", programs[which].path.c_str());
                return 1;
            }
            shown[which].push_back(sample.shownMs);
            peak[which].push_back(sample.peakKb);
        }
    }
    if (!runtime.empty())
        std::filesystem::remove_all(runtime);

    const char *platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("window start-up, median of %d runs (platform: %s)\n", runs,
                platform ? platform : "xcb");
    std::printf("%-26s %12s %14s\n", "", "shown (ms)", "peak RSS (MB)");
    for (int which = 0; which < kPrograms; ++which)
        std::printf("%-26s %12.1f %14.1f\n", programs[which].name, Median(shown[which]),
                    Median(peak[which]) / 1024.0);
    for (int which = 1; which < kPrograms; ++which)
        std::printf("cpugauge / %-16s %12.2f %14.2f%s\n", programs[which].name,
                    Median(shown[0]) / Median(shown[which]),
                    static_cast<double>(Median(peak[0])) / static_cast<double>(Median(peak[which])),
                    which == 1   ? "   (aim: at most 1.5 and 1.3)"
                    : which == 3 ? "   (aim: at most 1.1)"
                                 : "");
    return 0;
}
