// cpugauge-cli sustained as a user stops it: Ctrl+C ends the run at once with the slices so far,
// on one processor or on every one.
#include "TempDir.h"
#include "cores/AllowanceReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string fileText(const fs::path &path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The processes whose parent is pid, from /proc.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        const std::string stat = fileText(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == pid)
            children.push_back(std::stoi(entry.path().filename().string()));
    }
    return children;
}

class SustainedRunTest : public testing::Test {
protected:
    pid_t start(std::vector<std::string> words)
    {
        words.insert(words.begin(), CLI_PROGRAM);
        std::vector<char *> argv;
        for (auto &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 1) < 0)
                _exit(126);
            // As from a shell that lets Ctrl+C through.
            signal(SIGINT, SIG_DFL);
            execv(CLI_PROGRAM, argv.data());
            _exit(127);
        }
        return pid;
    }

    // Its status once it ended, or -1 when it still ran after limit (and was then killed).
    static int waitFor(pid_t pid, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status;
    }

    cpugauge::test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path output_ = temp_.path() / "out";
};

// Of a minute asked for, about two seconds run; the report says so and holds those slices. Far
// sooner than the minute is all the limit asks, on a machine however busy.
TEST_F(SustainedRunTest, CtrlCStopsTheRunAndReportsTheSlicesSoFar)
{
    const pid_t pid = start({"sustained", "--for", "60", "--json", "--no-save"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(childrenOf(pid).empty());
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const int status = waitFor(pid, std::chrono::seconds(30));
    ASSERT_NE(status, -1) << "still running 30 s after Ctrl+C";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string text = fileText(output_);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << text;
    const auto &sustained = json["sustained"];
    EXPECT_EQ(sustained["cancelled"], true) << sustained;
    EXPECT_LT(sustained["seconds"].get<double>(), 30) << sustained["seconds"];
    EXPECT_GE(sustained["slices"].size(), 1u);
    EXPECT_EQ(sustained["seconds_asked"], 60);
}

// With --all, a worker on each processor: Ctrl+C kills them at once, and the report holds the
// time slices every one of them had ended.
TEST_F(SustainedRunTest, CtrlCStopsTheRunOnEveryProcessor)
{
    const std::size_t processors = cpugauge::AllowanceReader().Read().Usable().size();
    const pid_t pid = start({"sustained", "--all", "--for", "60", "--json", "--no-save"});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::vector<pid_t> workers = childrenOf(pid);
    EXPECT_EQ(workers.size(), processors);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const int status = waitFor(pid, std::chrono::seconds(30));
    ASSERT_NE(status, -1) << "still running 30 s after Ctrl+C";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const pid_t worker : workers)
        EXPECT_TRUE(kill(worker, 0) == -1 && errno == ESRCH) << "worker " << worker << " left";
    const std::string text = fileText(output_);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << text;
    const auto &sustained = json["sustained"];
    EXPECT_EQ(sustained["cancelled"], true) << sustained;
    EXPECT_EQ(sustained["processors"], processors);
    EXPECT_LT(sustained["seconds"].get<double>(), 30) << sustained["seconds"];
    EXPECT_GE(sustained["slices"].size(), 1u);
}

} // namespace
