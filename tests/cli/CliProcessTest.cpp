/*
 * Runs the built command-line program as a separate process through the CliProcessTest fixture.
 * The fixture copies the program and its speed host into a bin folder under a per-test temporary
 * directory and captures standard output and error. Each test first places a fixture CPU.dll where
 * the plugin search should or should not find it. It then calls run with arguments, a working
 * folder and a locale, and checks the exit status and the captured text. The locale tests call
 * setlocale only to probe whether a locale is installed, then restore C so the test process itself
 * formats as before.
 */
#include "CliProcessFixture.h"
#include "WithoutNotes.h"
#include "cpugauge-version.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <filesystem>
#include <regex>
#include <string>

namespace fs = std::filesystem;
using cpugauge::test::CliProcessTest;

namespace {

TEST_F(CliProcessTest, FindsThePluginBesideItself)
{
    // The plugin goes beside the copied program in bin, not beside the test binary, so only a
    // search relative to the program's own folder can find it.
    fs::copy_file(FIXTURE_GOOD, program_.parent_path() / "CPU.dll");
    EXPECT_EQ(run("speed"), 0);
    // WithoutNotes removes the notes the program may add, so the line compares exactly; the
    // fixture plugin's raw 250 is shown as 2.50.
    EXPECT_EQ(cpugauge::test::WithoutNotes(out_), "CPU Speed ( NOT Mhz !): Now = 2.50\n");
}

TEST_F(CliProcessTest, FindsThePluginInItsLibraryFolder)
{
    // The library folder sits under dir_, the parent of bin, where an installation prefix would
    // put it.
    fs::create_directories(dir_ / CPUGAUGE_PLUGIN_LIBDIR);
    fs::copy_file(FIXTURE_GOOD, dir_ / CPUGAUGE_PLUGIN_LIBDIR / "CPU.dll");
    EXPECT_EQ(run("speed --json"), 0);
    EXPECT_NE(out_.find("\"raw\": 250"), std::string::npos) << out_;
}

TEST_F(CliProcessTest, IgnoresAPluginInTheCurrentFolder)
{
    fs::copy_file(FIXTURE_GOOD, dir_ / "CPU.dll");
    // The working folder is dir_, where the plugin lies; status 1 and the not-found message naming
    // bin_ show that the current folder is never searched.
    EXPECT_EQ(run("speed", dir_), 1);
    EXPECT_EQ(out_, "");
    EXPECT_TRUE(err_.starts_with("cpugauge-cli: Cannot load CPU.dll \n"
                                 "cpugauge-cli: CPU.dll not found in " +
                                 bin_.string()))
        << err_;
}

TEST_F(CliProcessTest, FormatsInTheUsersLocaleButJsonInC)
{
    // This call only probes whether de_DE.UTF-8 exists, but it also changes this process's locale,
    // which is why the next line sets it back to C.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    std::setlocale(LC_ALL, "C");
    fs::copy_file(FIXTURE_GOOD, program_.parent_path() / "CPU.dll");
    // The locale goes only to the child process, whose text report then uses a decimal comma and a
    // thousands dot, e.g. 2,50 and 1.234,56.
    EXPECT_EQ(run("speed whetstone", "/", "de_DE.UTF-8"), 0);
    EXPECT_TRUE(std::regex_match(cpugauge::test::WithoutNotes(out_),
                                 std::regex("CPU Speed \\( NOT Mhz !\\): Now = 2,50\n"
                                            "Whetstones Index: \\d{1,3}(\\.\\d{3})*,\\d\\d\n")))
        << out_;
    // With --json the same locale must not show: the speed text keeps its dot, and the Whetstone
    // text uses comma thousands and dot decimals.
    EXPECT_EQ(run("speed whetstone --json", "/", "de_DE.UTF-8"), 0);
    EXPECT_NE(out_.find("\"text\": \"Now = 2.50\""), std::string::npos) << out_;
    const auto json = nlohmann::json::parse(out_);
    EXPECT_GT(json["whetstone"]["kwips"].get<double>(), 0) << out_;
    EXPECT_TRUE(std::regex_match(json["whetstone"]["text"].get<std::string>(),
                                 std::regex("\\d{1,3}(,\\d{3})*\\.\\d\\d")))
        << out_;
}

TEST_F(CliProcessTest, GroupsDigitsAsTheLocaleDoes)
{
    if (!std::setlocale(LC_ALL, "en_IN.UTF-8"))
        GTEST_SKIP() << "the en_IN.UTF-8 locale is not installed";
    std::setlocale(LC_ALL, "C");
    // No plugin is copied in, since whetstone runs without CPU.dll.
    EXPECT_EQ(run("whetstone --repeat 3", "/", "en_IN.UTF-8"), 0);
    // Threes for the thousands, twos above: 61,78,217.80.
    EXPECT_TRUE(std::regex_match(
        cpugauge::test::WithoutNotes(out_),
        std::regex("Whetstones Index: \\d{1,2}(,\\d\\d)*,\\d{3}\\.\\d\\d "
                   "\\(median of 3 readings, (all the same|from [0-9,.]+ to [0-9,.]+)\\)\n")))
        << out_;
}

TEST_F(CliProcessTest, ExitStatus)
{
    EXPECT_EQ(run("--version"), 0);
    EXPECT_EQ(out_, "cpugauge-cli " CPUGAUGE_VERSION "\n");
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(out_.find("Usage: cpugauge-cli"), std::string::npos);
    // Status 2 marks a refused command line; nothing is measured.
    EXPECT_EQ(run("--repeat 0"), 2);
    EXPECT_NE(err_.find("--repeat takes a whole number"), std::string::npos) << err_;
    EXPECT_EQ(run("--json=yes"), 2);
    EXPECT_NE(err_.find("--json takes no value"), std::string::npos) << err_;
    // An unknown name is refused before any measurement starts, so standard output stays empty.
    EXPECT_EQ(run("frequency"), 2);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(run("cpu whetstone"), 0);
    // No plugin is installed, so speed fails with status 1 while cpu still prints its line.
    EXPECT_EQ(run("cpu speed"), 1);
    EXPECT_NE(out_.find("CPU Type: "), std::string::npos);
}

// Each allowed processor, pinned, in a worker that is this program started again.
TEST_F(CliProcessTest, EveryCoreMeasuresEachAllowedProcessorAloneAndTogether)
{
    // One reading per processor keeps the run short; ASSERT stops the test on a nonzero status,
    // before the parse below can throw on missing JSON.
    ASSERT_EQ(run("cores --json --repeat 1"), 0) << err_;
    const auto cores = nlohmann::json::parse(out_)["cores"];
    ASSERT_FALSE(cores["processors"].empty()) << out_;
    EXPECT_EQ(cores["processors"].size(), cores["processors_allowed"].size()) << out_;
    for (const auto &processor : cores["processors"]) {
        EXPECT_GT(processor["kwips_alone"].get<double>(), 0) << processor;
        EXPECT_GT(processor["kwips_together"].get<double>(), 0) << processor;
        EXPECT_EQ(processor["answer"], "same") << processor;
        // cpu_before is optional; when present it must name the processor the worker was pinned
        // to.
        if (processor["conditions_alone"].contains("cpu_before")) {
            EXPECT_EQ(processor["conditions_alone"]["cpu_before"], processor["cpu"]) << processor;
        }
    }
    EXPECT_GT(cores["efficiency"].get<double>(), 0);
    EXPECT_EQ(run("cores --repeat 1"), 0) << err_;
    EXPECT_TRUE(out_.starts_with("Every core, KWIPS (median of 1 reading each):\n")) << out_;
    EXPECT_NE(out_.find("\n  efficiency "), std::string::npos) << out_;
}

} // namespace
