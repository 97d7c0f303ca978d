#include "Cli.h"
#include "CliOptionTable.h"
#include "JsonReport.h"
#include "TempDir.h"
#include "TextReport.h"
#include "WithoutNotes.h"
#include "cpu/CPU32.h"
#include "cpugauge-version.h"
#if CPUGAUGE_HAVE_HISTORY
#include "conditions/Conditions.h"
#include "export/PrometheusText.h"
#include "history/Fingerprint.h"
#endif

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using cpugauge::Cli;
using cpugauge::CliOption;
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
    bool cores = false;
    bool sustained = false;
    int sustainedSeconds = CliOptions::kDefaultSustainedSeconds;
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
    {"CoresAloneIsNotAll", {"cores"}, {}, false, 1, true},
    {"CoresBesideANameRunsBoth", {"cores", "cpu", "cores"}, {Measurement::Cpu}, false, 1, true},
    {"CoresAfterEndOfOptions", {"--json", "--", "cores"}, {}, true, 1, true},
    {"SustainedAloneIsNotAll", {"sustained"}, {}, false, 1, false, true},
    {"SustainedFor", {"sustained", "--for", "5"}, {}, false, 1, false, true, 5},
    {"SustainedForWithEquals", {"--for=3600", "sustained"}, {}, false, 1, false, true, 3600},
    {"SustainedBesideOthers",
     {"cores", "sustained", "whetstone"},
     {Measurement::Whetstone},
     false,
     1,
     true,
     true},
};

INSTANTIATE_TEST_SUITE_P(Valid, CliParseTest, testing::ValuesIn(kParseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(CliParseTest, ReadsTheCommandLine)
{
    const CliOptions options = CliOptions::Parse(GetParam().arguments);
    EXPECT_EQ(options.measurements, GetParam().measurements);
    EXPECT_EQ(options.json, GetParam().json);
    EXPECT_EQ(options.repeat, GetParam().repeat);
    EXPECT_EQ(options.cores, GetParam().cores);
    EXPECT_EQ(options.sustained, GetParam().sustained);
    EXPECT_EQ(options.sustainedSeconds, GetParam().sustainedSeconds);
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
                                               {"--", "--"},
                                               {"--prometheus"},
                                               {"--prometheus="},
                                               {"--prometheus", ""},
                                               {"history", "--plot="},
                                               {"compare", "--fail-if-slower="},
                                               {"sustained", "--for", "4"},
                                               {"sustained", "--for", "3601"},
                                               {"sustained", "--for", "x"},
                                               {"sustained", "--for=2.5"},
                                               {"sustained", "--for"},
                                               {"--for", "30"},
                                               {"cores", "--for", "30"},
                                               {"compare", "sustained"}})
        EXPECT_THROW(CliOptions::Parse(arguments), std::invalid_argument) << arguments.back();
}

TEST(CliParse, PrometheusFile)
{
    EXPECT_EQ(CliOptions::Parse({}).prometheus, "");
    EXPECT_EQ(CliOptions::Parse({"--prometheus", "a.prom", "cpu"}).prometheus, "a.prom");
    EXPECT_EQ(CliOptions::Parse({"--prometheus=/x/b.prom"}).prometheus, "/x/b.prom");
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A value for what each option of the table takes, so that a new one is read here too.
std::string sampleOf(std::string_view value)
{
    const std::map<std::string_view, std::string> samples = {
        {"N", "2"}, {"FILE", "a.out"}, {"PCT", "10"}, {"SECONDS", "30"}};
    const auto found = samples.find(value);
    return found == samples.end() ? std::string() : found->second;
}

// The words before the options of each command the option goes with (or, when not goes, those
// it does not go with): a measurement as the default one, as cores alone and as sustained alone;
// --for only with sustained.
std::vector<std::vector<std::string>> commandsOf(const CliOption &option, bool goes = true)
{
    std::vector<std::vector<std::string>> commands;
    if (option.GoesWith(CliOptions::Command::Measure) == goes)
        commands.insert(commands.end(), {{"sustained"}});
    if (option.GoesWith(CliOptions::Command::Measure) == goes && option.name != "--for")
        commands.insert(commands.end(), {{}, {"cores"}});
    if (option.GoesWith(CliOptions::Command::History) == goes)
        commands.push_back({"history"});
    if (option.GoesWith(CliOptions::Command::Compare) == goes)
        commands.push_back({"compare"});
    return commands;
}

// Each option with a value reads "OPTION VALUE" and "OPTION=VALUE" alike, after every command it
// goes with.
TEST(CliParse, EveryValueInBothForms)
{
    std::set<std::string_view> read;
    for (const CliOption &option : cpugauge::CliOptionTable()) {
        if (option.value.empty())
            continue;
        const std::string name(option.name);
        const std::string value = sampleOf(option.value);
        ASSERT_FALSE(value.empty()) << "no sample value for " << option.value;
        for (const auto &command : commandsOf(option)) {
            SCOPED_TRACE(testing::PrintToString(command) + " " + name + " " + value);
            const CliOptions separate = CliOptions::Parse(command + std::vector{name, value});
            EXPECT_NE(separate, CliOptions::Parse(command)) << "the value was not read";
            CliOptions joined;
            EXPECT_NO_THROW(joined = CliOptions::Parse(command + std::vector{name + "=" + value}));
            EXPECT_EQ(joined, separate);
            EXPECT_THROW(CliOptions::Parse(command + std::vector{name}), std::invalid_argument);
        }
        read.insert(option.name);
    }
    for (const std::string_view name :
         {"--repeat", "--prometheus", "--plot", "--fail-if-slower", "--for"})
        EXPECT_TRUE(read.contains(name)) << name;
}

// An option without a value refuses "OPTION=VALUE", in every spelling.
TEST(CliParse, FlagsRefuseAValue)
{
    std::set<std::string_view> refused;
    for (const CliOption &option : cpugauge::CliOptionTable()) {
        if (!option.value.empty() || !option.apply)
            continue;
        for (const std::string_view spelling : {option.name, option.alias}) {
            if (spelling.empty())
                continue;
            try {
                CliOptions::Parse({std::string(spelling) + "=x"});
                ADD_FAILURE() << spelling;
            } catch (const std::invalid_argument &error) {
                EXPECT_EQ(error.what(), std::string(spelling) + " takes no value");
            }
            refused.insert(spelling);
        }
    }
    for (const std::string_view name : {"--json", "--no-save", "--help", "-h", "--version"})
        EXPECT_TRUE(refused.contains(name)) << name;
}

TEST(CliParse, OptionsGoOnlyWithTheirCommands)
{
    for (const CliOption &option : cpugauge::CliOptionTable()) {
        if (!option.apply)
            continue;
        std::vector<std::string> given = {std::string(option.name)};
        if (!option.value.empty())
            given.push_back(sampleOf(option.value));
        for (const auto &command : commandsOf(option, false)) {
            try {
                CliOptions::Parse(command + given);
                ADD_FAILURE() << testing::PrintToString(command + given);
            } catch (const std::invalid_argument &error) {
                EXPECT_TRUE(std::string_view(error.what()).starts_with(given[0] + " goes with "))
                    << error.what();
            }
        }
    }
}

// What the user typed comes back in the message, but never as terminal control.
TEST(CliParse, ShowsArgumentsEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\x1b[2Jgpu", "unknown argument '\\x1b[2Jgpu'"},
        {"tab\there\r\x7f", "unknown argument 'tab\\x09here\\x0d\\x7f'"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "unknown argument 'caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80'"},
        {"c1 \xc2\x9b", "unknown argument 'c1 \\xc2\\x9b'"},
        {"bad \xff\xc3 \xc0\xaf \xed\xa0\x80",
         "unknown argument 'bad \\xff\\xc3 \\xc0\\xaf \\xed\\xa0\\x80'"},
        {"back\\slash", "unknown argument 'back\\\\slash'"},
        {"--repeat=\x07", "--repeat takes a whole number from 1 to 1000, not '\\x07'"},
    };
    for (const auto &[argument, message] : cases) {
        try {
            CliOptions::Parse({argument});
            ADD_FAILURE() << message;
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

class CliRunTest : public testing::Test {
protected:
    void install(const char *fixture)
    {
        fs::copy_file(fixture, dir_ / "CPU.dll");
        fs::copy_file(SPEED_HOST, dir_ / fs::path(SPEED_HOST).filename());
    }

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
    EXPECT_TRUE(std::regex_match(cpugauge::test::WithoutNotes(out_.str()), report)) << out_.str();
    EXPECT_EQ(err_.str(), "");
}

TEST_F(CliRunTest, JsonReportUsesTheCLocaleAndCarriesTheConditions)
{
    install(FIXTURE_GOOD);
    ASSERT_EQ(run({"--json", "speed", "cpu", "whetstone"}, {",", "."}), 0);
    const auto json = nlohmann::ordered_json::parse(out_.str());
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "speed", "cpu", "whetstone"}));
    EXPECT_EQ(json["version"], CPUGAUGE_VERSION);
    EXPECT_EQ(json["speed"]["raw"], 250);
    EXPECT_EQ(json["speed"]["text"], "Now = 2.50");
    const int generation = cpugauge::TCPU32().Generation();
    EXPECT_EQ(json["cpu"]["generation"], generation);
    EXPECT_EQ(json["cpu"]["text"], cpugauge::TCPU32::Text(generation));
    const auto &whetstone = json["whetstone"];
    EXPECT_GT(whetstone["kwips"].get<double>(), 0);
    EXPECT_TRUE(std::regex_match(whetstone["text"].get<std::string>(),
                                 std::regex("\\d{1,3}(,\\d{3})*\\.\\d\\d")))
        << whetstone;
    EXPECT_GT(whetstone["elapsed_ms"].get<double>(), 0);
    EXPECT_EQ(whetstone["answer"], "same");
    EXPECT_TRUE(
        std::regex_match(whetstone["digest"].get<std::string>(), std::regex("[0-9a-f]{16}")))
        << whetstone;
    for (const char *key : {"cpu", "speed", "whetstone"}) {
        const auto &conditions = json[key]["conditions"];
        ASSERT_TRUE(conditions.is_object()) << key;
        EXPECT_TRUE(conditions["doubts"].is_array()) << key;
        EXPECT_TRUE(conditions.contains("cpu_before")) << key;
    }
}

TEST_F(CliRunTest, RepeatReportsMedianAndSpread)
{
    install(FIXTURE_GOOD);
    ASSERT_EQ(run({"speed", "--repeat", "3"}), 0);
    EXPECT_EQ(cpugauge::test::WithoutNotes(out_.str()),
              "CPU Speed ( NOT Mhz !): Now = 2.50 (median of 3 readings, all the same)\n");
    ASSERT_EQ(run({"speed", "--repeat", "3", "--json"}), 0);
    const auto json = nlohmann::json::parse(out_.str());
    EXPECT_EQ(json["speed"]["samples"], nlohmann::json({250, 250, 250})) << out_.str();
    EXPECT_EQ(json["speed"]["spread_percent"], 0);
}

TEST_F(CliRunTest, FailedMeasurementIsReportedAndTheOthersStillRun)
{
    ASSERT_EQ(run({"cpu", "speed"}), 1);
    EXPECT_EQ(err_.str(),
              "cpugauge-cli: Cannot load CPU.dll \ncpugauge-cli: CPU.dll not found in " +
                  dir_.string() + "\n");
    EXPECT_EQ(cpugauge::test::WithoutNotes(out_.str()),
              "CPU Type: " + cpugauge::TCPU32().GetCPU() + "\n");

    install(FIXTURE_MISSING);
    ASSERT_EQ(run({"speed", "cpu", "--json"}), 1);
    // The loader's reason follows the message.
    EXPECT_TRUE(
        std::regex_match(err_.str(), std::regex("cpugauge-cli: Cannot get address of SPEED\n"
                                                "cpugauge-cli: .+\n")))
        << err_.str();
    const auto json = nlohmann::json::parse(out_.str());
    EXPECT_EQ(json["speed"], nlohmann::json({{"error", "Cannot get address of SPEED"}}));
    EXPECT_EQ(json["cpu"]["text"], cpugauge::TCPU32().GetCPU());
}

// Not only the program's own errors: any std::exception costs one measurement, not the run.
TEST_F(CliRunTest, AnyStandardExceptionIsReported)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes a folder name of any length here, so nothing throws";
#endif
    // A folder name longer than the system takes makes the file system library throw.
    const Cli cli({}, {dir_ / std::string(5000, 'x')});
    ASSERT_EQ(cli.Run(CliOptions::Parse({"cpu", "speed", "whetstone"}), out_, err_), 1);
    EXPECT_TRUE(std::regex_match(err_.str(), std::regex("cpugauge-cli: filesystem error: .*File "
                                                        "name too long.*\n")))
        << err_.str();
    EXPECT_TRUE(std::regex_match(cpugauge::test::WithoutNotes(out_.str()),
                                 std::regex("CPU Type: [^\n]+\nWhetstones Index: [^\n]+\n")))
        << out_.str();
}

} // namespace

namespace {

// The samples of a Prometheus text file by series ("name{labels}"), its comments left out.
std::map<std::string, double> seriesIn(const fs::path &file)
{
    std::map<std::string, double> series;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("#"))
            continue;
        const auto blank = line.rfind(' ');
        double value = 0;
        std::from_chars(line.data() + blank + 1, line.data() + line.size(), value);
        series[line.substr(0, blank)] = value;
    }
    return series;
}

// The series of the machine's identity, where the build fingerprints the machine for its history;
// none where it keeps none.
std::map<std::string, double> machineSeries()
{
#if CPUGAUGE_HAVE_HISTORY
    using cpugauge::PrometheusLabelValue;
    const auto f = cpugauge::ReadFingerprint(cpugauge::Conditions());
    return {{"cpugauge_machine_info{cpu_vendor=\"" + PrometheusLabelValue(f.cpuVendor) +
                 "\",cpu_family=\"" + PrometheusLabelValue(f.cpuFamily) + "\",cpu_model=\"" +
                 PrometheusLabelValue(f.cpuModel) + "\",cpu_stepping=\"" +
                 PrometheusLabelValue(f.cpuStepping) + "\",microcode=\"" +
                 PrometheusLabelValue(f.microcode) + "\",kernel=\"" +
                 PrometheusLabelValue(f.kernel) + "\"}",
             1}};
#else
    return {};
#endif
}

// The file holds what the report says, in the same units, for each measurement, and the machine.
TEST_F(CliRunTest, PrometheusFileHoldsTheReportedFigures)
{
    install(FIXTURE_GOOD);
    const fs::path file = dir_ / "cpugauge.prom";
    ASSERT_EQ(run({"--json", "--prometheus", file.string()}), 0) << err_.str();
    const auto json = nlohmann::json::parse(out_.str());
    const auto series = seriesIn(file);
    const auto doubtful = [&](const char *key) {
        return json[key]["conditions"]["doubts"].empty() ? 0.0 : 1.0;
    };
    std::map<std::string, double> expected = {
        {"cpugauge_generation_info{cpu_type=\"" + json["cpu"]["text"].get<std::string>() + "\"}",
         1},
        {"cpugauge_speed_index", 2.5},
        {"cpugauge_whetstone_kwips", json["whetstone"]["kwips"].get<double>()},
        {"cpugauge_figure_doubtful{measurement=\"speed\"}", doubtful("speed")},
        {"cpugauge_figure_doubtful{measurement=\"whetstone\"}", doubtful("whetstone")},
        {"cpugauge_answer_wrong{measurement=\"whetstone\"}",
         json["whetstone"]["answer"] == "wrong" ? 1.0 : 0.0},
        {"cpugauge_measurement_duration_seconds{measurement=\"cpu\"}",
         json["cpu"]["elapsed_ms"].get<double>() / 1000},
        {"cpugauge_measurement_duration_seconds{measurement=\"speed\"}",
         json["speed"]["elapsed_ms"].get<double>() / 1000},
        {"cpugauge_measurement_duration_seconds{measurement=\"whetstone\"}",
         json["whetstone"]["elapsed_ms"].get<double>() / 1000},
    };
    expected.merge(machineSeries());
    EXPECT_EQ(series, expected);
}

// A short sustained run: its summary is its slices', in the JSON report and in the Prometheus
// file alike.
TEST_F(CliRunTest, SustainedRunReportsItsSlices)
{
    const fs::path file = dir_ / "cpugauge.prom";
    ASSERT_EQ(run({"sustained", "--for", "5", "--json", "--prometheus", file.string()}), 0)
        << err_.str();
    const auto json = nlohmann::ordered_json::parse(out_.str());
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "sustained"}));
    const auto &sustained = json["sustained"];
    EXPECT_EQ(sustained["seconds_asked"], 5);
    EXPECT_GE(sustained["seconds"].get<double>(), 5);
    EXPECT_EQ(sustained["cancelled"], false);
    EXPECT_EQ(sustained["answer"], "same");
    const double peak = sustained["peak_kwips"].get<double>();
    const double held = sustained["sustained_kwips"].get<double>();
    EXPECT_GT(peak, 0);
    EXPECT_GT(held, 0);
    EXPECT_DOUBLE_EQ(sustained["ratio"].get<double>(), held / peak);
    const auto &slices = sustained["slices"];
    // Under an emulator one Whetstone may outlast a slice's tenth of a second.
    ASSERT_GE(slices.size(), std::string_view(CLI_EMULATOR).empty() ? 10u : 1u) << sustained;
    std::map<std::string, int> counted;
    double best = 0, start = -1;
    for (const auto &slice : slices) {
        EXPECT_GT(slice["start_s"].get<double>(), start);
        start = slice["start_s"].get<double>();
        EXPECT_GT(slice["kwips"].get<double>(), 0);
        if (start < 5)
            best = std::max(best, slice["kwips"].get<double>());
        for (const auto &reason : slice["reasons"])
            ++counted[reason.get<std::string>()];
        ASSERT_TRUE(slice["conditions"].is_object()) << slice;
        EXPECT_TRUE(slice["conditions"]["doubts"].is_array()) << slice;
    }
    EXPECT_DOUBLE_EQ(peak, best);
    EXPECT_EQ(nlohmann::json(sustained["reasons"]), nlohmann::json(counted));
    const auto &fall = sustained["first_fall_s"];
    EXPECT_TRUE(fall.is_null() || fall.get<double>() > 0) << fall;
    // Beside the machine's labels, which every file with a history carries.
    auto series = seriesIn(file);
    std::erase_if(series, [](const auto &sample) {
        return sample.first.rfind("cpugauge_machine_info{", 0) == 0;
    });
    EXPECT_EQ(series,
              (std::map<std::string, double>{{"cpugauge_whetstone_sustained_kwips", held},
                                             {"cpugauge_whetstone_sustained_ratio", held / peak}}));
}

// The text report: the three figures, the fall or that there was none, and the reasons.
TEST_F(CliRunTest, SustainedRunInText)
{
    ASSERT_EQ(run({"sustained", "--for=5"}, {",", "."}), 0) << err_.str();
    const std::regex report(
        "Sustained Whetstone, \\d+,\\d s of 5( on processor \\d+)? \\(\\d+ slices\\):\n"
        "  peak [\\d.]+,\\d\\d KWIPS, sustained [\\d.]+,\\d\\d KWIPS, ratio \\d,\\d\\d\n"
        "  (first fell 10 % below its peak at \\d+,\\d s|never fell 10 % below its peak)\n"
        "  reasons: (none|[a-z_]+ in \\d+ slices?(; [a-z_]+ in \\d+ slices?)*)\n");
    EXPECT_TRUE(std::regex_match(out_.str(), report)) << out_.str();
}

// Every core's figures are a short run's, which a quota lets through whole: the report says what
// a long one gets, and only under a quota.
TEST(CliCoresReport, SaysWhatASustainedRunGetsUnderAQuota)
{
    cpugauge::MeasuredRun run;
    run.coresNamed = true;
    run.cores.emplace();
    run.cores->rows.resize(2);
    const std::string line = "a sustained run gets 0.50 of 2 processors (the cgroup's quota); see "
                             "cpugauge-cli sustained";
    for (const std::optional<double> quota :
         {std::optional<double>(1.0), std::optional<double>()}) {
        run.cores->offer.quotaProcessors = quota;
        const std::string text = cpugauge::TextReport(run, {});
        const auto json = nlohmann::json::parse(cpugauge::JsonReport(run))["cores"];
        EXPECT_EQ(text.find(line) != std::string::npos, quota.has_value()) << text;
        if (quota)
            EXPECT_EQ(json["sustained_share"], 0.5) << json;
        else
            EXPECT_FALSE(json.contains("sustained_share")) << json;
    }
    // On Windows the quota is the job object's.
    run.cores->offer.quotaProcessors = 1.0;
    run.cores->offer.quotaSource = "the job's CPU rate cap";
    EXPECT_NE(cpugauge::TextReport(run, {}).find("0.50 of 2 processors (the job's CPU rate cap); "),
              std::string::npos);
}

// A failed measurement is left out of the file; the file is still written.
TEST_F(CliRunTest, PrometheusFileLeavesOutAFailedMeasurement)
{
    install(FIXTURE_MISSING);
    const fs::path file = dir_ / "cpugauge.prom";
    EXPECT_EQ(run({"cpu", "speed", "--prometheus=" + file.string()}), 1);
    const auto series = seriesIn(file);
    EXPECT_EQ(series.size(), 2u + machineSeries().size());
    EXPECT_EQ(series.count("cpugauge_speed_index"), 0u);
    EXPECT_EQ(series.count("cpugauge_measurement_duration_seconds{measurement=\"cpu\"}"), 1u);
}

// A file that cannot be written costs nothing else: the report is complete, the status is the
// console's for a write error.
TEST_F(CliRunTest, PrometheusWriteError)
{
    const fs::path file = dir_ / "missing" / "cpugauge.prom";
    EXPECT_EQ(run({"cpu", "--prometheus", file.string()}), 1);
    EXPECT_EQ(out_.str(), "CPU Type: " + cpugauge::TCPU32().GetCPU() + "\n");
    const std::string prefix = "cpugauge-cli: write error: " + file.string() + ": ";
#ifdef _WIN32
    EXPECT_TRUE(err_.str().starts_with(prefix) && err_.str().size() > prefix.size() + 1)
        << err_.str();
#else
    EXPECT_EQ(err_.str(), prefix + std::strerror(ENOENT) + "\n");
    // Not a file to replace: a named pipe stays one, and says so the same way.
    const fs::path pipe = dir_ / "pipe.prom";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_EQ(run({"cpu", "--prometheus", pipe.string()}), 1);
    EXPECT_EQ(out_.str(), "CPU Type: " + cpugauge::TCPU32().GetCPU() + "\n");
    EXPECT_EQ(err_.str(), "cpugauge-cli: write error: " + pipe.string() +
                              ": not a regular file (a named pipe); it was left as it is\n");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
#endif
}

} // namespace
