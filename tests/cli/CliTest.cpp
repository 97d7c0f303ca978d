#include "Cli.h"
#include "CPU32.h"
#include "TempDir.h"
#include "cpugauge-version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

using cpugauge::Cli;
using cpugauge::CliOptions;
using cpugauge::Measurement;
namespace fs = std::filesystem;

namespace {

struct ParseCase {
    const char *name;
    std::vector<std::string> arguments;
    std::vector<Measurement> measurements;
    bool json;
    int repeat;
};

class CliParseTest : public testing::TestWithParam<ParseCase> {};

const ParseCase kParseCases[] = {
    {"NothingMeansAll",
     {},
     {Measurement::Cpu, Measurement::Speed, Measurement::Whetstone},
     false,
     1},
    {"NamedInOrderOnce",
     {"whetstone", "cpu", "whetstone"},
     {Measurement::Whetstone, Measurement::Cpu},
     false,
     1},
    {"JsonAndRepeat", {"--json", "speed", "--repeat", "7"}, {Measurement::Speed}, true, 7},
    {"RepeatWithEquals", {"--repeat=1000", "cpu"}, {Measurement::Cpu}, false, 1000},
    {"NamesAfterEndOfOptions",
     {"--json", "--", "speed", "cpu"},
     {Measurement::Speed, Measurement::Cpu},
     true,
     1},
    {"EndOfOptionsAlone",
     {"--"},
     {Measurement::Cpu, Measurement::Speed, Measurement::Whetstone},
     false,
     1},
};

INSTANTIATE_TEST_SUITE_P(Valid, CliParseTest, testing::ValuesIn(kParseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(CliParseTest, ReadsTheCommandLine)
{
    const CliOptions options = CliOptions::Parse(GetParam().arguments);
    EXPECT_EQ(options.measurements, GetParam().measurements);
    EXPECT_EQ(options.json, GetParam().json);
    EXPECT_EQ(options.repeat, GetParam().repeat);
}

TEST(CliParse, RejectsWhatItDoesNotKnow)
{
    for (const std::vector<std::string> &arguments :
         std::vector<std::vector<std::string>>{{"gpu"},
                                               {"--repeat"},
                                               {"--repeat", "0"},
                                               {"--repeat", "1001"},
                                               {"--repeat", "3x"},
                                               {"--repeat=-1"},
                                               {"--jsn"},
                                               {"--", "--json"},
                                               {"--", "--"}})
        EXPECT_THROW(CliOptions::Parse(arguments), std::invalid_argument) << arguments.back();
}

TEST(CliSummary, MedianAndSpread)
{
    EXPECT_EQ(Cli::Summarise({3, 1, 2}).median, 2);
    EXPECT_EQ(Cli::Summarise({4, 1, 3, 2}).median, 2.5);
    EXPECT_DOUBLE_EQ(Cli::Summarise({90, 100, 110}).spreadPercent, 20);
    EXPECT_EQ(Cli::Summarise({5}).spreadPercent, 0);
}

class CliRunTest : public testing::Test {
protected:
    void install(const char *fixture) { fs::copy_file(fixture, dir_ / "CPU.dll"); }

    int run(std::vector<std::string> arguments, cpugauge::FormatSettings settings = {})
    {
        out_.str("");
        err_.str("");
        const Cli cli(std::move(settings), {dir_});
        return cli.Run(CliOptions::Parse(arguments), out_, err_);
    }

    cpugauge::test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path &dir_ = temp_.path();
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(CliRunTest, TextReportInTheUsersFormat)
{
    install(FIXTURE_GOOD);
    ASSERT_EQ(run({}, {",", "."}), 0);
    const std::string cpu = cpugauge::TCPU32().GetCPU();
    const std::regex report("CPU Type: " + cpu +
                            "\n"
                            "CPU Speed \\( NOT Mhz !\\): Now = 2,50\n"
                            "Whetstones Index: \\d{1,3}(\\.\\d{3})*,\\d\\d\n");
    EXPECT_TRUE(std::regex_match(out_.str(), report)) << out_.str();
    EXPECT_EQ(err_.str(), "");
}

TEST_F(CliRunTest, JsonReportUsesTheCLocale)
{
    install(FIXTURE_GOOD);
    ASSERT_EQ(run({"--json", "speed", "cpu", "whetstone"}, {",", "."}), 0);
    const std::string json = out_.str();
    EXPECT_NE(json.find("\"version\": \"" CPUGAUGE_VERSION "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"speed\": {\"raw\": 250, \"text\": \"Now = 2.50\"}"), std::string::npos)
        << json;
    const int generation = cpugauge::TCPU32().Generation();
    EXPECT_NE(json.find("\"cpu\": {\"generation\": " + std::to_string(generation) +
                        ", \"text\": \"" + cpugauge::TCPU32::GenerationText(generation) + "\"}"),
              std::string::npos)
        << json;
    EXPECT_TRUE(std::regex_search(
        json, std::regex("\"whetstone\": \\{\"kwips\": [0-9.e+]+, \"elapsed_ms\": [0-9.e+]+\\}")))
        << json;
    EXPECT_LT(json.find("\"speed\""), json.find("\"cpu\""));
}

TEST_F(CliRunTest, RepeatReportsMedianAndSpread)
{
    install(FIXTURE_GOOD);
    ASSERT_EQ(run({"speed", "--repeat", "3"}), 0);
    EXPECT_EQ(out_.str(), "CPU Speed ( NOT Mhz !): Now = 2.50 (median of 3, spread 0.0 %)\n");
    ASSERT_EQ(run({"speed", "--repeat", "3", "--json"}), 0);
    EXPECT_NE(out_.str().find("\"samples\": [250, 250, 250], \"spread_percent\": 0"),
              std::string::npos)
        << out_.str();
}

TEST_F(CliRunTest, FailedMeasurementIsReportedAndTheOthersStillRun)
{
    ASSERT_EQ(run({"cpu", "speed"}), 1);
    EXPECT_EQ(err_.str(), "cpugauge-cli: Cannot load CPU.dll \n");
    EXPECT_EQ(out_.str(), "CPU Type: " + cpugauge::TCPU32().GetCPU() + "\n");

    install(FIXTURE_MISSING);
    ASSERT_EQ(run({"speed", "--json"}), 1);
    EXPECT_EQ(err_.str(), "cpugauge-cli: Cannot get address of SPEED\n");
    EXPECT_NE(out_.str().find("\"speed\": {\"error\": \"Cannot get address of SPEED\"}"),
              std::string::npos)
        << out_.str();
}

} // namespace
