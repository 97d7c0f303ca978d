// cpugauge-cli cores on this machine, as a user runs it: under taskset, beside a busy loop, and in
// a cgroup with a quota of half a processor.
#include "TempDir.h"
#include "cores/AllowanceReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Pins one process, or the caller when pid is 0, to a single processor; a false result makes run's
// child exit with 126 before exec.
bool pinTo(pid_t pid, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(pid, sizeof set, &set) == 0;
}

// Lists the processors in this process's affinity mask in ascending order, or none if the mask
// cannot be read.
std::vector<int> allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    return cpus;
}

// Reads the whole file into a string; a file that cannot be opened gives an empty string, which
// cpuHierarchy's search for "cpu" then treats as not offered.
std::string readAll(const fs::path &path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

class CoresRunTest : public testing::Test {
protected:
    // Runs cpugauge-cli with its output going to a file; before runs in the child before exec.
    nlohmann::json run(const std::vector<std::string> &arguments,
                       const std::function<bool()> &before = {})
    {
        // O_TRUNC below empties this file on each run, so a second call in one test never reads
        // the first call's output.
        const fs::path output = temp_.path() / "out";
        std::vector<std::string> words{CLI_PROGRAM, "cores", "--json"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // The pointers come from words' buffers, which fork copies into the child, so they stay
        // valid until execv; execv needs the trailing nullptr.
        std::vector<char *> argv;
        for (auto &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // The hook runs after stdout is redirected and in the child only, so any affinity or
            // cgroup it sets is inherited by the program and never touches the test process.
            if (fd < 0 || dup2(fd, 1) < 0 || (before && !before()))
                _exit(126);
            execv(CLI_PROGRAM, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Exit 126 means setup in the child failed and 127 means execv failed; the raw status is
        // printed either way.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string text = readAll(output);
        // Passing false for exceptions turns unparsable output into a discarded value instead of a
        // throw, so the failure shows the text.
        const auto json = nlohmann::json::parse(text, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << text;
        return json.is_discarded() ? nlohmann::json() : json["cores"];
    }

    // True when any reason contains the given text anywhere, not only when it is equal to it.
    static bool named(const nlohmann::json &cores, const std::string &reason)
    {
        for (const auto &one : cores["reasons"])
            if (one.get<std::string>().find(reason) != std::string::npos)
                return true;
        return false;
    }

    // Each test gets its own folder, named after the test.
    cpugauge::test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Processes that keep one processor busy until they are ended by their id, or for 60 s at most.
class BusyLoop {
public:
    explicit BusyLoop(int cpu)
    {
        pid_ = fork();
        if (pid_ == 0) {
            // Pin 0 pins the child itself, so the load stays on that one processor while the
            // parent returns at once.
            pinTo(0, cpu);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < end) {
            }
            _exit(0);
        }
    }
    ~BusyLoop()
    {
        // SIGKILL followed by waitpid leaves no zombie; the 60 s deadline still ends the loop if
        // this never runs.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_;
};

TEST_F(CoresRunTest, AnAffinityOfOneProcessorMeasuresThatOne)
{
    const int cpu = allowedProcessors().back();
    // The highest allowed processor is used. With repeat 2, the output should hold two samples
    // taken alone.
    const auto cores = run({"--repeat", "2"}, [cpu] { return pinTo(0, cpu); });
    EXPECT_EQ(cores["processors_allowed"], nlohmann::json::array({cpu}));
    ASSERT_EQ(cores["processors"].size(), 1u) << cores;
    const auto &processor = cores["processors"][0];
    EXPECT_EQ(processor["cpu"], cpu);
    EXPECT_GT(processor["kwips_alone"].get<double>(), 0);
    EXPECT_GT(processor["kwips_together"].get<double>(), 0);
    EXPECT_EQ(processor["samples_alone"].size(), 2u);
    EXPECT_EQ(processor["conditions_alone"]["cpu_before"], cpu);
    EXPECT_GT(cores["efficiency"].get<double>(), 0);
}

TEST_F(CoresRunTest, EveryAllowedProcessorIsMeasuredAloneAndTogether)
{
    const auto allowed = allowedProcessors();
    const auto cores = run({"--repeat", "2"});
    ASSERT_EQ(cores["processors"].size(), allowed.size()) << cores;
    double sumAlone = 0, together = 0;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        const auto &processor = cores["processors"][i];
        EXPECT_EQ(processor["cpu"], allowed[i]);
        EXPECT_EQ(processor["conditions_together"]["cpu_after"], allowed[i]) << processor;
        sumAlone += processor["kwips_alone"].get<double>();
        together += processor["kwips_together"].get<double>();
    }
    EXPECT_DOUBLE_EQ(cores["kwips_alone_sum"].get<double>(), sumAlone);
    // For example, four processors at 100 KWIPS each alone sum to 400; at 360 together, efficiency
    // is 0.9.
    EXPECT_DOUBLE_EQ(cores["efficiency"].get<double>(), together / sumAlone);
}

TEST_F(CoresRunTest, ABusyLoopOnOneProcessorIsNamed)
{
    const auto allowed = allowedProcessors();
    if (allowed.size() < 2)
        GTEST_SKIP() << "one processor only: the loop would share it with every worker";
    const int busy = allowed.back();
    // The loop is killed only when it leaves scope at the end of the test, so it is busy for the
    // whole run.
    const BusyLoop loop(busy);
    const auto cores = run({"--repeat", "3"});
    EXPECT_TRUE(named(cores, "other programs used processor " + std::to_string(busy) + " for"))
        << cores["reasons"];
}

// The cpu controller's folder: where the v1 hierarchy that holds it is mounted, or else the
// unified one when it offers the controller.
std::optional<std::pair<fs::path, bool>> cpuHierarchy()
{
    // A v1 hierarchy whose super options list cpu is preferred; the second value of the pair is
    // true only for the unified hierarchy.
    const auto mounts = cpugauge::ParseMountInfo(readAll("/proc/self/mountinfo"));
    for (const auto &mount : mounts)
        if (mount.type == "cgroup" &&
            std::find(mount.superOptions.begin(), mount.superOptions.end(), "cpu") !=
                mount.superOptions.end())
            return std::pair{fs::path(mount.mountPoint), false};
    for (const auto &mount : mounts)
        if (mount.type == "cgroup2" &&
            readAll(fs::path(mount.mountPoint) / "cgroup.controllers").find("cpu") !=
                std::string::npos)
            return std::pair{fs::path(mount.mountPoint), true};
    return std::nullopt;
}

TEST_F(CoresRunTest, AQuotaOfHalfAProcessorIsNamed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a cgroup with a quota needs root";
    const auto hierarchy = cpuHierarchy();
    if (!hierarchy)
        GTEST_SKIP() << "no cgroup hierarchy with the cpu controller is mounted";
    const auto &[mount, v2] = *hierarchy;
    // The test's pid in the name keeps groups made by tests running at the same time apart.
    const fs::path group = mount / ("cpugauge-test-" + std::to_string(getpid()));
    std::error_code error;
    if (!fs::create_directory(group, error))
        GTEST_SKIP() << "cannot make " << group << ": " << error.message();
    // On v2, cpu.max takes quota then period; on v1 the period is written before the quota. Either
    // way 50000 over 100000 µs is 0.5 processors.
    const bool limited =
        v2 ? bool(std::ofstream(group / "cpu.max") << "50000 100000" << std::flush)
           : bool(std::ofstream(group / "cpu.cfs_period_us") << "100000" << std::flush) &&
                 bool(std::ofstream(group / "cpu.cfs_quota_us") << "50000" << std::flush);
    if (!limited) {
        fs::remove(group, error);
        GTEST_SKIP() << "the system would not set a quota in " << group;
    }
    const fs::path procs = group / "cgroup.procs";
    // getpid runs in the child, so the program itself joins the group before exec and runs under
    // the quota.
    const auto cores = run({"--repeat", "2"}, [&procs] {
        return bool(std::ofstream(procs) << getpid() << std::flush);
    });
    // The child has been reaped by now, so the group holds no process and can be removed.
    fs::remove(group, error);
    EXPECT_EQ(cores["cpu_quota_processors"], 0.5) << cores;
    EXPECT_TRUE(named(cores, "a CPU quota of 0.5 processors")) << cores["reasons"];
}

} // namespace
