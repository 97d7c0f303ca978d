// The speed host on Windows as a plug-in that means harm would see it: a crash, a hang, what the
// plug-in leaves running or floods its streams with, and the program killed while it runs.
#include "CliProcessFixture.h"
#include "WithoutNotes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using cpugauge::test::CliProcessTest;

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(5);

std::wstring lowered(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// The program a process runs, or "" where it cannot be read.
std::wstring imageOf(DWORD pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    wchar_t image[MAX_PATH * 4];
    DWORD length = MAX_PATH * 4;
    const bool read = QueryFullProcessImageNameW(process, 0, image, &length);
    CloseHandle(process);
    return read ? std::wstring(image, length) : std::wstring();
}

// The processes whose program lies in the folder: the program and its host.
std::vector<DWORD> processesFrom(const fs::path &folder)
{
    const std::wstring prefix =
        lowered(folder.lexically_normal().make_preferred().wstring() + L"\\");
    std::vector<DWORD> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        if (lowered(imageOf(entry.th32ProcessID)).starts_with(prefix))
            found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

// The processes the plug-in noted it started ("child PID" lines), wherever their program lies.
std::vector<DWORD> notedChildren(const std::string &notes)
{
    std::vector<DWORD> pids;
    std::istringstream lines(notes);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("child "))
            pids.push_back(static_cast<DWORD>(std::stoul(line.substr(6))));
    return pids;
}

bool running(DWORD pid)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process)
        return false;
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// What still runs of the folder's programs and the noted children.
std::vector<DWORD> leftRunning(const fs::path &folder, const std::vector<DWORD> &children)
{
    std::vector<DWORD> left = processesFrom(folder);
    for (const DWORD pid : children)
        if (running(pid))
            left.push_back(pid);
    return left;
}

// Waits until none of them runs or the deadline passes; what still runs then.
std::vector<DWORD> leftAfter(const fs::path &folder, const std::vector<DWORD> &children,
                             Clock::time_point deadline)
{
    for (;;) {
        std::vector<DWORD> left = leftRunning(folder, children);
        if (left.empty() || Clock::now() > deadline)
            return left;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void killAll(const std::vector<DWORD> &pids)
{
    for (const DWORD pid : pids)
        if (const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
}

std::string contents(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program with a broken or hostile CPU.dll, which notes what it did in the marker file.
class CliHostWinTest : public CliProcessTest {
protected:
    void SetUp() override
    {
        CliProcessTest::SetUp();
        _wputenv_s(L"CPUGAUGE_TEST_MARKER", marker_.c_str());
    }
    void TearDown() override { _wputenv_s(L"CPUGAUGE_TEST_MARKER", L""); }

    std::string notes() const { return contents(marker_); }

    const fs::path marker_ = dir_ / "notes";
};

// A broken CPU.dll costs the speed read only, and is named at once: a crash by its exception,
// never held for a debugger or an error report until the deadline. The Whetstone is left out: it
// would load the machine that tests beside these time.
struct BrokenPlugin {
    const char *name;
    const char *fixture; // copied as CPU.dll; "truncated" is made by the test
    const char *message; // the speed read's error, exactly
    const char *details; // found in what follows it on standard error
};

class CliBrokenPluginWinTest : public CliHostWinTest,
                               public testing::WithParamInterface<BrokenPlugin> {
protected:
    void placePlugin()
    {
        const std::string fixture = GetParam().fixture;
        fs::copy_file(fixture == "truncated" ? FIXTURE_GOOD : fixture, bin_ / "CPU.dll");
        // The headers and little more.
        if (fixture == "truncated")
            fs::resize_file(bin_ / "CPU.dll", 1024);
    }
};

TEST_P(CliBrokenPluginWinTest, ReportsTheOtherMeasurements)
{
    const BrokenPlugin &plugin = GetParam();
    placePlugin();
    EXPECT_EQ(run("--no-save cpu speed"), 1);
    EXPECT_TRUE(
        std::regex_match(cpugauge::test::WithoutNotes(out_), std::regex("CPU Type: [^\n]+\n")))
        << out_;
    const std::string expected = std::string("cpugauge-cli: ") + plugin.message + "\n";
    const auto at = err_.find(expected);
    ASSERT_NE(at, std::string::npos) << err_;
    EXPECT_NE(err_.find(plugin.details, at + expected.size()), std::string::npos) << err_;
    // The system's texts leave a place for the file's name.
    EXPECT_EQ(err_.find("%1"), std::string::npos) << err_;

    EXPECT_EQ(run("--no-save --json cpu speed"), 1);
    const auto json = nlohmann::json::parse(out_);
    EXPECT_TRUE(json["cpu"].contains("generation")) << out_;
    EXPECT_EQ(json["speed"], nlohmann::json({{"error", plugin.message}})) << out_;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBrokenPluginWinTest,
    testing::Values(
        BrokenPlugin{"AccessViolation", FIXTURE_SEGFAULT, "CPU.dll crashed (access violation)",
                     "while calling Speed in "},
        BrokenPlugin{"DivideByZero", FIXTURE_DIVIDE_BY_ZERO,
                     "CPU.dll crashed (integer division by zero)", "while calling Speed in "},
        BrokenPlugin{"StackOverflow", FIXTURE_STACK_OVERFLOW, "CPU.dll crashed (stack overflow)",
                     "while calling Speed in "},
        BrokenPlugin{"ExitInSpeed", FIXTURE_EXIT, "CPU.dll ended its process with exit status 3",
                     "run by "},
        BrokenPlugin{"ExitZeroInSpeed", FIXTURE_EXIT_ZERO,
                     "CPU.dll ended its process with exit status 0", "run by "},
        // abort() leaves exit status 3 on Windows.
        BrokenPlugin{"AbortInConstructor", FIXTURE_ABORT_ON_LOAD, "Cannot load CPU.dll ",
                     "ended its process with exit status 3 while loading"},
        BrokenPlugin{"ThrowInSpeed", FIXTURE_THROW,
                     "CPU.dll threw an exception: the plug-in gave up", "; run by "},
        BrokenPlugin{"NeverReturns", FIXTURE_HANG, "CPU.dll did not return within 5 seconds",
                     "while calling Speed in "},
        BrokenPlugin{"TruncatedFile", "truncated", "Cannot load CPU.dll ", "\\bin\\CPU.dll: "}),
    [](const testing::TestParamInfo<BrokenPlugin> &info) { return std::string(info.param.name); });

struct HostCase {
    const char *name;
    const char *fixture;
    const char *out;   // what the program prints, the notes left out
    const char *err;   // found in standard error
    const char *notes; // found in what the plug-in noted
};

class CliHostContainmentWinTest : public CliHostWinTest,
                                  public testing::WithParamInterface<HostCase> {};

// The value, or the deadline's end, in time; nothing the plug-in started left running; what the
// host wrote passed on bounded (4 KiB, each byte at most 4 once escaped) and escaped.
TEST_P(CliHostContainmentWinTest, EndsInTimeAndLeavesNothingBehind)
{
    const HostCase &c = GetParam();
    fs::copy_file(c.fixture, bin_ / "CPU.dll");
    const auto start = Clock::now();
    run("--no-save speed");
    EXPECT_EQ(cpugauge::test::WithoutNotes(out_), c.out);
    EXPECT_NE(err_.find(c.err), std::string::npos) << err_;
    EXPECT_LT(err_.size(), 20000u);
    EXPECT_EQ(err_.find('\x1b'), std::string::npos);
    const std::string noted = notes();
    EXPECT_NE(noted.find(c.notes), std::string::npos) << noted;
    const std::vector<DWORD> children = notedChildren(noted);
    const auto left = leftAfter(dir_, children, start + kTimeLimit + std::chrono::seconds(1));
    const auto took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(left.empty()) << left.size() << " processes left";
    std::cout << "[ measured ] " << c.name << ": " << took << " s, " << children.size()
              << " children noted\n";
    killAll(left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliHostContainmentWinTest,
    testing::Values(
        HostCase{"ClosesStdoutThenSleeps", FIXTURE_CLOSE_STDOUT_SLEEP, "",
                 "cpugauge-cli: CPU.dll did not return within 5 seconds\n", ""},
        HostCase{"GrandchildHoldsThePipe", FIXTURE_GRANDCHILD_HOLDS_PIPE,
                 "CPU Speed ( NOT Mhz !): Now = 2.50\n", "", "child "},
        // The job lets nothing break away from it: the child is started in it all the same.
        HostCase{"DetachedChild", FIXTURE_DETACHED_CHILD, "CPU Speed ( NOT Mhz !): Now = 2.50\n",
                 "", "breakaway refused"},
        HostCase{"StandardErrorFlood", FIXTURE_STDERR_FLOOD, "CPU Speed ( NOT Mhz !): Now = 2.50\n",
                 "more bytes from the speed host left out", ""}),
    [](const testing::TestParamInfo<HostCase> &info) { return std::string(info.param.name); });

// The plug-in starts a child, then hangs; the program is killed while it runs. With the program
// goes the job it held the host in, and with the job the host and the child.
TEST_F(CliHostWinTest, ProgramKilledLeavesNothingBehind)
{
    fs::copy_file(FIXTURE_CHILD_THEN_HANG, bin_ / "CPU.dll");
    std::wstring commandLine = L"\"" + program_.wstring() + L"\" --no-save speed";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION program{};
    ASSERT_TRUE(CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &program));
    CloseHandle(program.hThread);
    const auto giveUp = Clock::now() + std::chrono::seconds(4);
    while (notes().find("forked") == std::string::npos && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string noted = notes();
    TerminateProcess(program.hProcess, 1);
    WaitForSingleObject(program.hProcess, INFINITE);
    CloseHandle(program.hProcess);
    const auto start = Clock::now();
    ASSERT_NE(noted.find("forked"), std::string::npos) << "the plug-in did not start its child";
    const std::vector<DWORD> children = notedChildren(noted);
    const auto left = leftAfter(dir_, children, start + kTimeLimit);
    EXPECT_TRUE(left.empty()) << left.size() << " processes left";
    std::cout << "[ measured ] gone " << std::chrono::duration<double>(Clock::now() - start).count()
              << " s after the program was killed\n";
    killAll(left);
}

} // namespace
