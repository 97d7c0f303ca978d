// The console under competition, as a user's machine has it: busy loops on every core, or a
// short-lived process started beside the measurement (like a pipe's reader starting up).
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Processes that keep a core busy until they are ended by their id, or for `limit` at most.
class Competitors {
public:
    ~Competitors() { Stop(); }

    void Start(int count, std::chrono::milliseconds limit)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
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

class LoadTest : public testing::Test {
protected:
    // Runs cpugauge-cli with its output going to a file, as the benchmark advice says.
    std::string run(const std::vector<std::string> &arguments)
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
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ostringstream text;
        text << std::ifstream(output).rdbuf();
        return text.str();
    }

    static bool hasNote(const std::string &report)
    {
        return report.find("\n  note: ") != std::string::npos;
    }

    const std::vector<std::string> whetstone_{"whetstone", "--repeat", "8"};
    cpugauge::test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(LoadTest, BusyCoresAreRecordedAndNoted)
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    Competitors competitors;
    competitors.Start(static_cast<int>(std::max(2L, cores)), std::chrono::seconds(30));
    const std::string text = run(whetstone_);
    const auto json = nlohmann::json::parse(run({"whetstone", "--repeat", "8", "--json"}));
    competitors.Stop();

    EXPECT_TRUE(hasNote(text)) << text;
    const auto &conditions = json["whetstone"]["conditions"];
    EXPECT_FALSE(conditions["doubts"].empty()) << conditions;
    const bool competition = conditions.value("other_cpu_percent", 0.0) >= 25 ||
                             conditions.value("own_cpu_percent", 100.0) < 90;
    EXPECT_TRUE(competition) << conditions;
    EXPECT_GE(conditions.value("other_runnable", 0), 1) << conditions;
}

TEST_F(LoadTest, AShortLivedProcessBesideTheRunIsNoted)
{
    Competitors starter;
    starter.Start(1, std::chrono::milliseconds(400)); // ends by itself, like a reader's start-up
    const std::string text = run(whetstone_);
    starter.Stop();
    EXPECT_TRUE(hasNote(text)) << text;
}

// Whatever shares the machine with the tests can disturb one run; three disturbed in a row
// would mean the quiet machine is not told apart.
TEST_F(LoadTest, AQuietMachineGetsNoNote)
{
    std::string text;
    for (int attempt = 0; attempt < 3; ++attempt) {
        text = run(whetstone_);
        if (!hasNote(text))
            break;
    }
    EXPECT_FALSE(hasNote(text)) << text;
    EXPECT_NE(text.find("Whetstones Index: "), std::string::npos) << text;
}

} // namespace
