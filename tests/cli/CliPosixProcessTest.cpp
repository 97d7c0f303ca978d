// The console with what only a POSIX system can set up: closed or full output, plug-ins that
// crash by signal, and files owned by other users.
#include "CliProcessFixture.h"
#include "WithoutNotes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>

namespace fs = std::filesystem;
using cpugauge::test::CliProcessTest;

namespace {

// Output that could not be written is an error, whatever was being written.
TEST_F(CliProcessTest, WriteErrors)
{
    for (const char *arguments : {"cpu", "cpu --json", "--help", "--version"}) {
        EXPECT_EQ(run(std::string(arguments) + " >/dev/full"), 1) << arguments;
        EXPECT_EQ(err_, "cpugauge-cli: write error: No space left on device\n") << arguments;
        EXPECT_EQ(run(std::string(arguments) + " >&-"), 1) << arguments;
        EXPECT_EQ(err_, "cpugauge-cli: write error: Bad file descriptor\n") << arguments;
    }
    // Nothing to write, nothing lost.
    EXPECT_EQ(run("frequency >&-"), 2);
    EXPECT_EQ(run("cpu >/dev/null"), 0);
    EXPECT_EQ(err_, "");
}

// A Prometheus file that fails midway (here at the file size limit, as on a full disk) leaves the
// earlier file whole and no temporary file beside it.
TEST_F(CliProcessTest, PrometheusFileFailingMidwayKeepsTheEarlierOne)
{
    const fs::path folder = dir_ / "textfile";
    fs::create_directories(folder);
    const fs::path file = folder / "cpugauge.prom";
    ASSERT_EQ(run("cpu --prometheus " + file.string()), 0) << err_;
    const auto earlier = fs::last_write_time(file);
    const auto size = fs::file_size(file);
    // 512 bytes: room for the message on standard error, not for the whole file.
    runAs_ = "trap '' XFSZ; ulimit -f 1;";
    fs::copy_file(FIXTURE_GOOD, bin_ / "CPU.dll");
    // The history is kept out: the limit would stop it too, with a message of its own.
    EXPECT_EQ(run("--no-save --prometheus " + file.string()), 1);
    EXPECT_EQ(err_, "cpugauge-cli: write error: " + file.string() + ": File too large\n");
    EXPECT_NE(out_.find("Whetstones Index: "), std::string::npos) << out_;
    EXPECT_EQ(fs::last_write_time(file), earlier);
    EXPECT_EQ(fs::file_size(file), size);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A broken CPU.dll costs the speed read only: the other two are still measured and reported.
struct BrokenPlugin {
    const char *name;
    const char *fixture; // copied as CPU.dll; "truncated" and "fifo" are made by the test
    const char *message; // the speed read's error, exactly
    const char *details; // found in what follows it on standard error
};

class CliBrokenPluginTest : public CliProcessTest,
                            public testing::WithParamInterface<BrokenPlugin> {
protected:
    void placePlugin()
    {
        const fs::path target = dir_ / "bin" / "CPU.dll";
        const std::string fixture = GetParam().fixture;
        if (fixture == "fifo") {
            ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
        } else if (fixture == "truncated") {
            // The headers and little more: half the file may still hold every loaded byte,
            // with the debug sections behind them.
            fs::copy_file(FIXTURE_GOOD, target);
            fs::resize_file(target, 1024);
        } else {
            fs::copy_file(fixture, target);
        }
    }
};

TEST_P(CliBrokenPluginTest, ReportsTheOtherMeasurements)
{
    const BrokenPlugin &plugin = GetParam();
#if defined(__aarch64__)
    if (std::string_view(plugin.name) == "DivideByZero")
        GTEST_SKIP() << "AArch64's integer division by zero gives 0 and raises no signal";
#endif
    placePlugin();
    EXPECT_EQ(run(""), 1);
    EXPECT_TRUE(std::regex_match(cpugauge::test::WithoutNotes(out_),
                                 std::regex("CPU Type: [^\n]+\nWhetstones Index: [^\n]+\n")))
        << out_;
    const std::string expected = std::string("cpugauge-cli: ") + plugin.message + "\n";
    const auto at = err_.find(expected);
    ASSERT_NE(at, std::string::npos) << err_;
    EXPECT_NE(err_.find(plugin.details, at + expected.size()), std::string::npos) << err_;

    EXPECT_EQ(run("--json"), 1);
    const auto json = nlohmann::json::parse(out_);
    EXPECT_TRUE(json["cpu"].contains("generation")) << out_;
    EXPECT_EQ(json["speed"], nlohmann::json({{"error", plugin.message}})) << out_;
    EXPECT_TRUE(json["whetstone"].contains("kwips")) << out_;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBrokenPluginTest,
    testing::Values(
        BrokenPlugin{"Segfault", FIXTURE_SEGFAULT,
                     "CPU.dll crashed (signal 11, Segmentation fault)", "while calling Speed in /"},
        BrokenPlugin{"DivideByZero", FIXTURE_DIVIDE_BY_ZERO,
                     "CPU.dll crashed (signal 8, Floating point exception)",
                     "while calling Speed in /"},
        BrokenPlugin{"StackOverflow", FIXTURE_STACK_OVERFLOW,
                     "CPU.dll crashed (signal 11, Segmentation fault)", "while calling Speed in /"},
        BrokenPlugin{"ExitInSpeed", FIXTURE_EXIT, "CPU.dll ended its process with exit status 3",
                     "run by "},
        BrokenPlugin{"ExitZeroInSpeed", FIXTURE_EXIT_ZERO,
                     "CPU.dll ended its process with exit status 0", "run by "},
        BrokenPlugin{"AbortInConstructor", FIXTURE_ABORT_ON_LOAD, "Cannot load CPU.dll ",
                     "crashed (signal 6, Aborted) while loading"},
        BrokenPlugin{"ThrowInSpeed", FIXTURE_THROW,
                     "CPU.dll threw an exception: the plug-in gave up", "; run by /"},
        BrokenPlugin{"NeverReturns", FIXTURE_HANG, "CPU.dll did not return within 5 seconds",
                     "while calling Speed in /"},
        BrokenPlugin{"TruncatedFile", "truncated", "Cannot load CPU.dll ", "while loading /"},
        BrokenPlugin{"Fifo", "fifo", "Cannot load CPU.dll ", "CPU.dll is not a regular file"}),
    [](const testing::TestParamInfo<BrokenPlugin> &info) { return std::string(info.param.name); });

// Who owns CPU.dll and its folder, and who may write to them, decides whether it is run: the
// same installation, run as root and as an unprivileged user.
struct TrustCase {
    const char *name;
    uid_t fileOwner;
    fs::perms fileMode;
    uid_t folderOwner;
    fs::perms folderMode;
    const char *asRoot;   // the refusal's reason, or "" when the plug-in runs
    const char *asNobody; // the same, run as nobody
};

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
constexpr uid_t kSomeoneElse = 4242;
constexpr auto kFile = fs::perms(0644);
constexpr auto kFolder = fs::perms(0755);

class CliTrustTest : public CliProcessTest, public testing::WithParamInterface<TrustCase> {};

TEST_P(CliTrustTest, RunsOnlyWhatNobodyElseCouldHavePlaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand files to other users";
    if (std::system("setpriv --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setpriv is not installed";
    const TrustCase &c = GetParam();
    // The program in bin/, the plug-in and its host in the library folder under test.
    const fs::path lib = dir_ / CPUGAUGE_PLUGIN_LIBDIR;
    fs::create_directories(lib);
    fs::copy_file(FIXTURE_GOOD, lib / "CPU.dll");
    fs::rename(dir_ / "bin" / "cpugauge-speed-host", lib / "cpugauge-speed-host");
    ASSERT_EQ(::chown((lib / "CPU.dll").c_str(), c.fileOwner, 0), 0);
    fs::permissions(lib / "CPU.dll", c.fileMode);
    ASSERT_EQ(::chown(lib.c_str(), c.folderOwner, 0), 0);
    fs::permissions(lib, c.folderMode);

    for (const auto &[as, reason] :
         {std::pair<std::string, std::string>{"", c.asRoot},
          {"setpriv --reuid=nobody --regid=nogroup --clear-groups", c.asNobody}}) {
        runAs_ = as;
        const int status = run("speed");
        if (reason.empty()) {
            EXPECT_EQ(status, 0) << as << err_;
            EXPECT_EQ(cpugauge::test::WithoutNotes(out_), "CPU Speed ( NOT Mhz !): Now = 2.50\n")
                << as;
        } else {
            EXPECT_EQ(status, 1) << as;
            EXPECT_EQ(out_, "") << as;
            EXPECT_TRUE(std::regex_match(err_, std::regex("cpugauge-cli: Cannot load CPU.dll \n"
                                                          "cpugauge-cli: .*" +
                                                          reason + "\n")))
                << as << ": " << err_;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliTrustTest,
    testing::Values(
        TrustCase{"RootsOwn", kRoot, kFile, kRoot, kFolder, "", ""},
        TrustCase{"NobodysOwnFile", kNobody, kFile, kRoot, kFolder,
                  "CPU.dll belongs to user 65534, neither root nor the running user", ""},
        TrustCase{"SomeoneElsesFile", kSomeoneElse, kFile, kRoot, kFolder,
                  "CPU.dll belongs to user 4242, neither root nor the running user",
                  "CPU.dll belongs to user 4242, neither root nor the running user"},
        TrustCase{"GroupWritableFile", kRoot, fs::perms(0664), kRoot, kFolder,
                  "CPU.dll can be written by others", "CPU.dll can be written by others"},
        TrustCase{"WorldWritableFile", kRoot, fs::perms(0646), kRoot, kFolder,
                  "CPU.dll can be written by others", "CPU.dll can be written by others"},
        TrustCase{"WorldWritableFolder", kRoot, kFile, kRoot, fs::perms(0777),
                  "cpugauge can be written by others", "cpugauge can be written by others"},
        TrustCase{"StickyWorldWritableFolder", kRoot, kFile, kRoot, fs::perms(01777), "", ""},
        TrustCase{"NobodysOwnFolder", kRoot, kFile, kNobody, kFolder,
                  "cpugauge belongs to user 65534, neither root nor the running user", ""},
        TrustCase{"SomeoneElsesFolder", kRoot, kFile, kSomeoneElse, kFolder,
                  "cpugauge belongs to user 4242, neither root nor the running user",
                  "cpugauge belongs to user 4242, neither root nor the running user"}),
    [](const testing::TestParamInfo<TrustCase> &info) { return std::string(info.param.name); });

// A thread the plug-in leaves running ends with the host, after the value is read.
TEST_F(CliProcessTest, PluginLeavingAThreadRunning)
{
    fs::copy_file(FIXTURE_LEFTOVER_THREAD, dir_ / "bin" / "CPU.dll");
    EXPECT_EQ(run(""), 0);
    EXPECT_TRUE(std::regex_match(cpugauge::test::WithoutNotes(out_),
                                 std::regex("CPU Type: [^\n]+\n"
                                            "CPU Speed \\( NOT Mhz !\\): Now = 2.50\n"
                                            "Whetstones Index: [^\n]+\n")))
        << out_;
    EXPECT_EQ(err_, "");
}

// A plug-in's message with bytes that are not UTF-8 and a terminal control sequence: JSON stays
// valid, the terminal sees the bytes escaped.
TEST_F(CliProcessTest, PluginMessageThatIsNotText)
{
    fs::copy_file(FIXTURE_THROW_NON_UTF8, bin_ / "CPU.dll");
    EXPECT_EQ(run("--json cpu speed"), 1);
    const auto json = nlohmann::json::parse(out_);
    EXPECT_EQ(json["speed"]["error"],
              "CPU.dll threw an exception: bad byte \xef\xbf\xbd, escape \x1b[2J");
    EXPECT_TRUE(json["cpu"].contains("generation"));
    EXPECT_EQ(err_.find('\xff'), std::string::npos) << err_;
    EXPECT_EQ(err_.find('\x1b'), std::string::npos) << err_;
    EXPECT_NE(err_.find("bad byte \\xff, escape \\x1b[2J"), std::string::npos) << err_;
}

} // namespace
