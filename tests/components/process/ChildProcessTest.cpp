#include "process/ChildProcess.h"
#include "ProcessTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using cpugauge::ChildProcess;
using Clock = ChildProcess::Clock;
using namespace std::chrono_literals;

// Far beyond what any step here takes, on an emulator or under Wine: only a fault reaches it.
constexpr auto kPatience = 60s;

// Its input a pipe, its standard output and error kept up to 64 KiB each, the first of errors.
ChildProcess::Options spokenTo()
{
    ChildProcess::Options options;
    options.input = true;
    options.errors = ChildProcess::Kept{ChildProcess::Kept::Part::First};
    return options;
}

void start(ChildProcess &child, const char *mode, const ChildProcess::Options &options = spokenTo())
{
    ASSERT_EQ(child.Start(PROCESS_FIXTURE, {mode}, options, Clock::now() + kPatience), "");
}

// Of a flood, the end of standard output and the start of standard error, with the count of the
// rest; each read a pipe's capacity at a time, past any bound.
TEST(ChildProcessReading, KeepsTheEndOfTheOutputAndTheStartOfTheErrors)
{
    ChildProcess::Options options;
    options.output = {ChildProcess::Kept::Part::Last, 4096};
    options.errors = ChildProcess::Kept{ChildProcess::Kept::Part::First, 4096};
    ChildProcess child;
    start(child, "streams", options);
    ASSERT_TRUE(child.ReadUntilEnded(Clock::now() + kPatience));
    const std::string &output = child.Output(), &errors = child.Errors();
    EXPECT_EQ(output.size(), 4096u);
    EXPECT_EQ(output.find_first_not_of('o'), 4090u);
    EXPECT_TRUE(output.ends_with("\nlast\n")) << output.substr(4090);
    EXPECT_EQ(errors.size(), 4096u);
    EXPECT_TRUE(errors.starts_with("begin")) << errors.substr(0, 10);
    EXPECT_EQ(errors.find_first_not_of('e', 5), std::string::npos);
    EXPECT_EQ(child.ErrorsLeftOut(), 200005u - 4096u);
    child.Kill();
    EXPECT_EQ(child.HowEnded().status, 0);
    EXPECT_EQ(child.HowEnded().crash, "");
}

// A child that neither writes nor ends is read until the deadline only.
TEST(ChildProcessReading, GivesUpAtTheDeadline)
{
    ChildProcess child;
    start(child, "sleep");
    EXPECT_FALSE(child.ReadUntilEnded(Clock::now() + 200ms));
    EXPECT_EQ(child.ReadLine(Clock::now() + 200ms), std::nullopt);
}

// The child's group (its job, on Windows) goes with it: the process it started ends too.
TEST(ChildProcessKill, EndsWhatTheChildStarted)
{
    ChildProcess child;
    start(child, "grandchild");
    const auto line = child.ReadLine(Clock::now() + kPatience);
    ASSERT_TRUE(line);
    const long grandchild = std::stol(*line);
    ASSERT_GT(grandchild, 0);
    EXPECT_FALSE(cpugauge::test::EndsWithin(grandchild, 0ms));
    child.Kill();
    EXPECT_TRUE(cpugauge::test::EndsWithin(grandchild, 10s));
}

// One answer per line sent, its CR LF taken off; the last text without a line end is no line.
TEST(ChildProcessLines, AnswersLineByLine)
{
    ChildProcess child;
    start(child, "echo");
    for (const std::string word : {"go", "again"}) {
        ASSERT_TRUE(child.Send(word));
        EXPECT_EQ(child.ReadLine(Clock::now() + kPatience), "got " + word);
    }
    child.CloseInput();
    EXPECT_EQ(child.ReadLine(Clock::now() + kPatience), std::nullopt);
    EXPECT_EQ(child.Output(), "bye");
    EXPECT_TRUE(child.WaitForEnd(Clock::now() + kPatience));
    EXPECT_FALSE(child.Send("late"));
}

// Cancel ends the wait for a line long before its deadline.
TEST(ChildProcessLines, CancelEndsTheWait)
{
    ChildProcess child;
    start(child, "sleep");
    std::atomic<bool> cancel = false;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(300ms);
        cancel = true;
    });
    const auto deadline = Clock::now() + kPatience;
    EXPECT_EQ(child.ReadLine(deadline, &cancel), std::nullopt);
    EXPECT_TRUE(Clock::now() < deadline) << "waited until the deadline";
    canceller.join();
}

TEST(ChildProcessStart, TellsWhyAProgramDidNotStart)
{
    ChildProcess child;
    EXPECT_NE(
        child.Start(std::string(PROCESS_FIXTURE) + ".missing", {}, {}, Clock::now() + kPatience),
        "");
    EXPECT_EQ(child.ReadLine(Clock::now() + kPatience), std::nullopt);
}

} // namespace
