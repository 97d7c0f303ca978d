// The console under competition, as a user's machine has it: busy loops on every core, or a
// short-lived process started beside the measurement (like a pipe's reader starting up).
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

bool pinTo(pid_t pid, int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(pid, sizeof set, &set) == 0;
}

// Processes that keep a core busy until they are ended by their id, or for `limit` at most.
class Competitors {
public:
    ~Competitors() { Stop(); }

    // With pinned, the i-th keeps processor i busy, so that whichever processor the measurement
    // gets, it shares it: left to itself, the scheduler may put two loops on one processor and
    // leave the measurement alone on the other.
    void Start(int count, std::chrono::milliseconds limit, bool pinned = false)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (pinned)
                    pinTo(0, i);
                const auto end = Clock::now() + limit;
                while (Clock::now() < end) {
                }
                _exit(0);
            }
            pids_.push_back(pid);
        }
    }

    void Stop()
    {
        for (const pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pids_.clear();
    }

private:
    std::vector<pid_t> pids_;
};

// The processes the given one started and has not yet waited for.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (pid_t child; file >> child;)
        children.push_back(child);
    return children;
}

class LoadTest : public testing::Test {
protected:
    // Runs cpugauge-cli with its output going to a file, as the benchmark advice says. With
    // apart, the program runs on processor 0 and every process it starts is moved to processor 1
    // as soon as it is seen.
    std::string run(const std::vector<std::string> &arguments, bool apart = false)
    {
        const fs::path output = temp_.path() / "out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<std::string> words{CLI_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (auto &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int error = posix_spawn(&pid, CLI_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0);
        int status = 0;
        if (apart) {
            EXPECT_TRUE(pinTo(pid, 0));
            std::set<pid_t> moved;
            while (waitpid(pid, &status, WNOHANG) == 0) {
                for (const pid_t child : childrenOf(pid))
                    if (moved.insert(child).second)
                        pinTo(child, 1); // it may have ended already
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            movedChildren_ = moved.size();
        } else {
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ostringstream text;
        text << std::ifstream(output).rdbuf();
        return text.str();
    }

    static std::vector<std::string> withJson(std::vector<std::string> arguments)
    {
        arguments.push_back("--json");
        return arguments;
    }

    static bool hasNote(const std::string &report)
    {
        return report.find("\n  note: ") != std::string::npos;
    }

    const std::vector<std::string> whetstone_{"whetstone", "--repeat", "8"};
    std::size_t movedChildren_ = 0;
    cpugauge::test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Both the Whetstone in the program's own process and the speed read in its host share their
// processor with a loop. Every Whetstone sample loses its processor, so their median is noted. The
// speed index is the fastest of its samples, and one may have run between the loop's turns: it
// is noted exactly when the sample it was made of lost its processor. The competition is
// recorded either way.
TEST_F(LoadTest, BusyCoresAreRecordedAndNoted)
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    Competitors competitors;
    competitors.Start(static_cast<int>(cores), std::chrono::seconds(30), true);
    const std::string whetstoneText = run(whetstone_);
    const auto whetstoneJson = nlohmann::json::parse(run(withJson(whetstone_)));
    const auto speedJson = nlohmann::json::parse(run({"speed", "--repeat", "3", "--json"}));
    competitors.Stop();

    EXPECT_TRUE(hasNote(whetstoneText)) << whetstoneText;
    const auto &whetstone = whetstoneJson["whetstone"]["conditions"];
    EXPECT_FALSE(whetstone["doubts"].empty()) << whetstone;
    EXPECT_LT(whetstone.value("own_cpu_percent", 100.0), 90) << whetstone;
    const auto &speed = speedJson["speed"]["conditions"];
    EXPECT_EQ(speed["doubts"].empty(), speed.value("own_cpu_percent", 100.0) >= 90) << speed;
    for (const auto &conditions : {whetstone, speed})
        EXPECT_GE(conditions.value("other_runnable", 0), 1) << conditions;
}

// Recorded for what it is; whether it moved the figure is for the figure to show (bench/).
TEST_F(LoadTest, AShortLivedProcessBesideTheRunIsRecorded)
{
    Competitors starter;
    starter.Start(1, std::chrono::milliseconds(400)); // ends by itself, like a reader's start-up
    const auto json = nlohmann::json::parse(run({"whetstone", "--repeat", "20", "--json"}));
    starter.Stop();
    const auto &conditions = json["whetstone"]["conditions"];
    EXPECT_GE(conditions.value("other_runnable", 0), 1) << conditions;
    const bool competition = conditions.value("other_cpu_percent", 0.0) >= 25 ||
                             conditions.value("own_cpu_percent", 100.0) < 90;
    EXPECT_TRUE(competition) << conditions;
}

// Whatever shares the machine with the tests can disturb one run; three disturbed in a row
// would mean the quiet machine is not told apart. Every measurement, the speed host's included.
TEST_F(LoadTest, AQuietMachineGetsNoNote)
{
    std::string text;
    for (int attempt = 0; attempt < 3; ++attempt) {
        text = run({"--repeat", "3"});
        if (!hasNote(text))
            break;
    }
    EXPECT_FALSE(hasNote(text)) << text;
    for (const char *caption : {"CPU Type: ", "CPU Speed ( NOT Mhz !): ", "Whetstones Index: "})
        EXPECT_NE(text.find(caption), std::string::npos) << text;
}

// The speed host on the other processor, while the program waits on its own: the host's work
// there is not another program's.
TEST_F(LoadTest, TheSpeedHostOnAnotherProcessorIsNotAnotherProgram)
{
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2)
        GTEST_SKIP() << "one processor";
    std::string report;
    for (int attempt = 0; attempt < 3; ++attempt) {
        report = run({"speed", "--repeat", "3", "--json"}, true);
        if (nlohmann::json::parse(report)["speed"]["conditions"]["doubts"].empty())
            break;
    }
    EXPECT_EQ(movedChildren_, 3u);
    const auto conditions = nlohmann::json::parse(report)["speed"]["conditions"];
    EXPECT_TRUE(conditions["doubts"].empty()) << conditions;
    EXPECT_EQ(conditions.value("cpu_after", -1), 1) << conditions;
}

} // namespace
