// The speed host as a plug-in that means harm would see it: what the plug-in leaves running, the
// program and the terminal it reaches for, the links on the way to it, and a file swapped under
// the check.
#include "CliProcessFixture.h"
#include "WithoutNotes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using cpugauge::test::CliProcessTest;

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(5);
// The ordinary user the program runs as where namespaces are refused (nobody).
constexpr const char *kUser = "65534";

// The program a process runs: its executable, or under an emulator (a 32-bit build on a kernel
// without 32-bit support) the first argument that names a file of the folder.
fs::path programOf(pid_t pid, const fs::path &folder)
{
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    const fs::path exe = fs::read_symlink(proc / "exe", error);
    if (!error && exe.string().starts_with(folder.string() + "/"))
        return exe;
    std::ifstream cmdline(proc / "cmdline", std::ios::binary);
    for (std::string argument; std::getline(cmdline, argument, '\0');)
        if (argument.starts_with(folder.string() + "/"))
            return argument;
    return {};
}

// The processes whose program lies in the folder: the program, its host, and anything the
// plug-in forked from the host.
std::vector<pid_t> processesFrom(const fs::path &folder)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (!programOf(std::stoi(name), folder).empty())
            found.push_back(std::stoi(name));
    }
    return found;
}

// Waits until nothing of the folder runs or the deadline passes; true when nothing runs.
bool allGone(const fs::path &folder, Clock::time_point deadline)
{
    for (;;) {
        if (processesFrom(folder).empty())
            return true;
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Why the program cannot be run where namespaces are refused, or "" when it can.
std::string whyNoRefusal()
{
    if (::geteuid() != 0)
        return "needs root to make a user namespace with users of its own";
    static const bool made =
        std::system((std::string(WITHOUT_NAMESPACES) + " " + kUser + " true").c_str()) == 0;
    return made ? "" : "no user namespace with limits of its own can be made here";
}

// The PID namespace a process is in.
std::string pidNamespaceOf(pid_t pid)
{
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/pid", error).string();
}

struct HostCase {
    const char *name;
    const char *fixture;
    const char *out; // what the program prints, the notes left out
    const char *err; // found in standard error
};

class CliHostTest : public CliProcessTest, public testing::WithParamInterface<HostCase> {};

TEST_P(CliHostTest, EndsInTimeAndLeavesNothingBehind)
{
    // An emulator refuses the host a PID namespace of its own, and what a plug-in detaches there
    // can outlive the call: the guarantee this table checks holds for native runs only.
    if (!std::string_view(CLI_EMULATOR).empty())
        GTEST_SKIP() << "the speed host runs under " << CLI_EMULATOR;
    const HostCase &c = GetParam();
    fs::copy_file(c.fixture, bin_ / "CPU.dll");
    const auto start = Clock::now();
    run("speed");
    EXPECT_EQ(cpugauge::test::WithoutNotes(out_), c.out);
    EXPECT_NE(err_.find(c.err), std::string::npos) << err_;
    // Whatever the host wrote is passed on bounded (4 KiB, each byte at most 4 once escaped) and
    // escaped.
    EXPECT_LT(err_.size(), 20000u);
    EXPECT_EQ(err_.find('\x1b'), std::string::npos);
    const bool gone = allGone(dir_, start + kTimeLimit + std::chrono::seconds(1));
    const auto took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(gone) << processesFrom(dir_).size() << " processes left";
    std::cout << "[ measured ] " << c.name << ": " << took << " s\n";
    for (const pid_t pid : processesFrom(dir_))
        ::kill(pid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliHostTest,
    testing::Values(
        HostCase{"ClosesStdoutThenSleeps", FIXTURE_CLOSE_STDOUT_SLEEP, "",
                 "cpugauge-cli: CPU.dll did not return within 5 seconds\n"},
        HostCase{"GrandchildHoldsThePipe", FIXTURE_GRANDCHILD_HOLDS_PIPE,
                 "CPU Speed ( NOT Mhz !): Now = 2.50\n", ""},
        HostCase{"DetachedChild", FIXTURE_DETACHED_CHILD, "CPU Speed ( NOT Mhz !): Now = 2.50\n",
                 ""},
        HostCase{"ForkFlood", FIXTURE_FORK_FLOOD, "CPU Speed ( NOT Mhz !): Now = 2.50\n", ""},
        HostCase{"StandardErrorFlood", FIXTURE_STDERR_FLOOD, "CPU Speed ( NOT Mhz !): Now = 2.50\n",
                 "more bytes from the speed host left out"}),
    [](const testing::TestParamInfo<HostCase> &info) { return std::string(info.param.name); });

struct KillCase {
    const char *name;
    bool refused; // run where namespaces are refused, as an ordinary user
    int signal;
    // Each run's wait after the program started; -1: until the plug-in has forked its child.
    std::vector<int> afterMs;
};

class CliKilledTest : public CliProcessTest, public testing::WithParamInterface<KillCase> {
protected:
    // Starts the program, waits as long as asked, and ends it by the signal.
    void runAndKill(int afterMs)
    {
        const KillCase &c = GetParam();
        std::ofstream(marker_, std::ios::trunc).close();
        const pid_t program = ::fork();
        if (program == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (c.refused)
                ::execl(WITHOUT_NAMESPACES, WITHOUT_NAMESPACES, kUser, program_.c_str(),
                        "--no-save", "speed", nullptr);
            else
                ::execl(program_.c_str(), program_.c_str(), "--no-save", "speed", nullptr);
            ::_exit(127);
        }
        ASSERT_GT(program, 0);
        const auto giveUp = Clock::now() + std::chrono::seconds(3);
        while (programOf(program, bin_) != program_ && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (afterMs >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        else
            waitForChild(program, giveUp);
        ::kill(program, c.signal);
        ::waitpid(program, nullptr, 0);
    }

    // Waits until the plug-in notes that it forked; checks that the host runs in the program's
    // namespace where namespaces are refused.
    void waitForChild(pid_t program, Clock::time_point giveUp)
    {
        while (fs::file_size(marker_) == 0 && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(fs::file_size(marker_), 0u) << "the plug-in did not fork";
        if (!GetParam().refused)
            return;
        for (const pid_t pid : processesFrom(bin_)) {
            EXPECT_EQ(pidNamespaceOf(pid), pidNamespaceOf(program))
                << "the host got a namespace of its own";
        }
    }

    const fs::path marker_ = dir_ / "forked";
};

// The plug-in forks a plain child, of the host's process group, then hangs; the program is ended
// while it runs. With the program, everything the plug-in started goes, where the host has a
// namespace of its own as where it has none.
TEST_P(CliKilledTest, LeavesNothingBehind)
{
    if (!std::string_view(CLI_EMULATOR).empty())
        GTEST_SKIP() << "the speed host runs under " << CLI_EMULATOR;
    const KillCase &c = GetParam();
    if (const std::string why = whyNoRefusal(); c.refused && !why.empty())
        GTEST_SKIP() << why;
    fs::copy_file(FIXTURE_CHILD_THEN_HANG, bin_ / "CPU.dll");
    std::ofstream(marker_).close();
    fs::permissions(marker_, fs::perms(0666));
    ::setenv("CPUGAUGE_TEST_MARKER", marker_.c_str(), 1);
    int left = 0;
    for (const int afterMs : c.afterMs) {
        const auto start = Clock::now();
        runAndKill(afterMs);
        if (!allGone(dir_, start + kTimeLimit + std::chrono::seconds(1)))
            ++left;
        for (const pid_t pid : processesFrom(dir_))
            ::kill(pid, SIGKILL);
        allGone(dir_, Clock::now() + std::chrono::seconds(1));
    }
    ::unsetenv("CPUGAUGE_TEST_MARKER");
    EXPECT_EQ(left, 0) << "processes left after " << left << " of " << c.afterMs.size() << " runs";
}

// From the start until well after the plug-in forks (about 100 ms here): before, while and after
// the host starts, loads the plug-in and forks.
std::vector<int> early()
{
    std::vector<int> afterMs;
    for (int ms = 0; ms <= 150; ms += 10)
        afterMs.push_back(ms);
    return afterMs;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliKilledTest,
    testing::Values(KillCase{"ProgramKilled", false, SIGKILL, {-1}},
                    KillCase{"ProgramKilledNamespacesRefused", true, SIGKILL, {-1}},
                    KillCase{"ProgramTerminatedNamespacesRefused", true, SIGTERM, {-1}},
                    KillCase{"ProgramInterruptedNamespacesRefused", true, SIGINT, {-1}},
                    KillCase{"ProgramKilledEarlyNamespacesRefused", true, SIGKILL, early()}),
    [](const testing::TestParamInfo<KillCase> &info) { return std::string(info.param.name); });

// Where namespaces are refused, a plug-in running as the same user as the program could trace it
// and hold it stopped: the program is run as an ordinary user there, whose processes hold no
// right to trace others.
TEST_F(CliProcessTest, PluginCannotHoldTheProgramPastItsDeadline)
{
    if (!std::string_view(CLI_EMULATOR).empty())
        GTEST_SKIP() << "the speed host runs under " << CLI_EMULATOR;
    if (const std::string why = whyNoRefusal(); !why.empty())
        GTEST_SKIP() << why;
    fs::copy_file(FIXTURE_TRACE_PROGRAM, bin_ / "CPU.dll");
    const fs::path marker = dir_ / "traced";
    std::ofstream(marker).close();
    fs::permissions(marker, fs::perms(0666));
    ::setenv("CPUGAUGE_TEST_MARKER", marker.c_str(), 1);
    runAs_ = std::string(WITHOUT_NAMESPACES) + " " + kUser;
    run("--no-save speed");
    ::unsetenv("CPUGAUGE_TEST_MARKER");
    std::ifstream file(marker);
    const std::string notes(std::istreambuf_iterator<char>(file), {});
    // The plug-in notes "released" once it lets the program go, right before it returns.
    EXPECT_EQ(notes.find("released"), std::string::npos) << notes;
    EXPECT_TRUE(err_.starts_with("cpugauge-cli: CPU.dll did not return within 5 seconds\n"))
        << err_ << notes;
    for (const pid_t pid : processesFrom(dir_))
        ::kill(pid, SIGKILL);
}

// Runs the program with a new pseudo-terminal as its controlling terminal and standard streams;
// returns what reached the terminal.
std::string runOnTerminal(const std::vector<std::string> &command)
{
    const int controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0)
        return "no pseudo-terminal: " + std::string(std::strerror(errno));
    const std::string terminal = ::ptsname(controller);
    std::vector<char *> argv;
    for (const auto &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t program = ::fork();
    if (program == 0) {
        ::setsid();
        const int fd = ::open(terminal.c_str(), O_RDWR);
        for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(fd, standard);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    // Read until every copy of the terminal is closed (EIO).
    for (ssize_t got; (got = ::read(controller, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    ::waitpid(program, nullptr, 0);
    ::close(controller);
    return shown;
}

class CliTerminalTest : public CliProcessTest, public testing::WithParamInterface<bool> {};

// The plug-in opens the controlling terminal (/dev/tty) and clears the screen: nothing reaches
// the user's terminal but through the program, which escapes what the host writes.
TEST_P(CliTerminalTest, PluginCannotWriteToTheTerminal)
{
    if (!std::string_view(CLI_EMULATOR).empty())
        GTEST_SKIP() << "the speed host runs under " << CLI_EMULATOR;
    const bool refused = GetParam();
    if (const std::string why = whyNoRefusal(); refused && !why.empty())
        GTEST_SKIP() << why;
    fs::copy_file(FIXTURE_WRITE_TERMINAL, bin_ / "CPU.dll");
    std::vector<std::string> command{program_.string(), "--no-save", "speed"};
    if (refused)
        command.insert(command.begin(), {WITHOUT_NAMESPACES, kUser});
    const std::string shown = runOnTerminal(command);
    EXPECT_NE(shown.find("CPU Speed ( NOT Mhz !): Now = 2.50"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("written to the terminal"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Modes, CliTerminalTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "NamespacesRefused" : "OwnNamespace";
                         });

// A link is followed hop by hop, and each hop judged where it lies: a link in a folder anyone may
// write to could be pointed anywhere between the check and the load.
TEST_F(CliProcessTest, JudgesEveryLinkOnTheWay)
{
    const fs::path good = dir_ / "good", hop = dir_ / "hop";
    fs::create_directories(good);
    fs::create_directories(hop);
    fs::copy_file(FIXTURE_GOOD, good / "CPU.dll");
    fs::create_symlink(good / "CPU.dll", hop / "link2");
    fs::create_symlink(hop / "link2", bin_ / "CPU.dll");
    fs::permissions(hop, fs::perms(0777));
    EXPECT_EQ(run("speed"), 1);
    EXPECT_EQ(err_, "cpugauge-cli: Cannot load CPU.dll \ncpugauge-cli: " + hop.string() +
                        " can be written by others\n");
    fs::permissions(hop, fs::perms(01777));
    EXPECT_EQ(run("speed"), 0) << err_;
    EXPECT_EQ(cpugauge::test::WithoutNotes(out_), "CPU Speed ( NOT Mhz !): Now = 2.50\n");
}

// The plug-in's place swapped, again and again, between a plug-in that passes the check and one
// that does not (writable by others), as a link to each and as each file itself, while the program
// reads the speed: the one that does not pass never runs, however the swaps fall between the
// check and the load.
TEST_F(CliProcessTest, SwapsNeverRunTheRefusedPlugin)
{
    const fs::path lib = dir_ / "plugins", marker = dir_ / "bad-ran";
    fs::create_directories(lib);
    fs::copy_file(FIXTURE_GOOD, lib / "good.dll");
    fs::copy_file(FIXTURE_MARKER, lib / "bad.dll");
    fs::permissions(lib / "bad.dll", fs::perms(0666));
    fs::create_symlink(lib / "good.dll", lib / "to-good");
    fs::create_symlink(lib / "bad.dll", lib / "to-bad");
    fs::create_symlink(lib / "good.dll", lib / "current");
    fs::create_symlink(lib / "current", bin_ / "CPU.dll");
    ::setenv("CPUGAUGE_TEST_MARKER", marker.c_str(), 1);

    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        for (unsigned step = 0; !stop; ++step) {
            // Made aside and renamed over the old one, so every swap is atomic.
            switch (step % 4) {
            case 0:
                fs::copy_symlink(lib / "to-bad", lib / "next");
                break;
            case 1:
                fs::create_hard_link(lib / "good.dll", lib / "next");
                break;
            case 2:
                fs::create_hard_link(lib / "bad.dll", lib / "next");
                break;
            default:
                fs::copy_symlink(lib / "to-good", lib / "next");
            }
            fs::rename(lib / "next", lib / "current");
        }
    });
    constexpr int kRuns = 150;
    int values = 0, refused = 0, refusedByHost = 0, other = 0;
    std::string otherError;
    for (int i = 0; i < kRuns; ++i) {
        if (run("speed") == 0) {
            ++values;
        } else if (err_.starts_with("cpugauge-cli: Cannot load CPU.dll \n")) {
            ++refused;
            if (err_.find("is no longer the file that was checked") != std::string::npos)
                ++refusedByHost;
        } else {
            ++other;
            otherError = err_;
        }
    }
    stop = true;
    swapper.join();
    ::unsetenv("CPUGAUGE_TEST_MARKER");
    std::cout << "[ measured ] " << kRuns << " runs: " << values << " values, " << refused
              << " refused (" << refusedByHost << " of them by the host), " << other << " other\n";
    EXPECT_FALSE(fs::exists(marker)) << "the refused plug-in ran";
    EXPECT_EQ(other, 0) << otherError;
}

} // namespace
