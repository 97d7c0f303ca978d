/*
 * Tests the command-line layer in process. CliOptions::Parse is checked against fixed cases and
 * against every row of CliOptionTable and CliNameTable, so a new option or name is checked without
 * editing these tests. Cli::Run is run with a temporary folder as the only plugin search path, and
 * TextReport and JsonReport are fed MeasuredRun values built by hand. CliRunTest gives each test
 * its own TempDir named after the test, installs a fixture CPU.dll and the speed host when needed,
 * and captures output into string streams reset on each run. Prometheus files are read back with
 * SeriesOf and compared with the JSON figures of the same run.
 */
#include "Cli.h"
#include "CliOptionTable.h"
#include "JsonReport.h"
#include "PrometheusSeries.h"
#include "TempDir.h"
#include "TextReport.h"
#include "WithoutNotes.h"
#include "cores/AllowanceReader.h"
#include "cpu/CPU32.h"
#include "cpugauge-version.h"
#include "measure/MeasurementTable.h"
#if CPUGAUGE_HAVE_HISTORY
#include "conditions/Conditions.h"
#include "export/PrometheusText.h"
#include "history/Fingerprint.h"
#include "history/HistoryStore.h"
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

// One valid command line and the options Parse must give for it; the defaulted fields let cases
// without cores or sustained leave them out of the aggregate initialisers.
struct ParseCase {
    const char *name;
    std::vector<std::string> arguments;
    std::vector<Measurement> measurements;
    bool json;
    int repeat;
    bool cores = false;
    bool sustained = false;
    int sustainedSeconds = CliOptions::kDefaultSustainedSeconds;
    bool sustainedAll = false;
};

class CliParseTest : public testing::TestWithParam<ParseCase> {};

// Fields fill in declaration order, so {..., false, 1, false, true, 5} means json false, repeat 1,
// cores false, sustained true, sustainedSeconds 5.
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
    {"SustainedOnAll", {"--all", "sustained", "--for", "5"}, {}, false, 1, false, true, 5, true},
    {"SustainedBesideOthers",
     {"cores", "sustained", "whetstone"},
     {Measurement::Whetstone},
     false,
     1,
     true,
     true},
};

// Each case's name becomes its test name, so names must be unique, valid gtest identifiers.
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
    EXPECT_EQ(options.sustainedAll, GetParam().sustainedAll);
}

TEST(CliParse, RejectsWhatItDoesNotKnow)
{
    // Each argument list must throw invalid_argument; back() names the failing case in the
    // message. The bounds come from these lists: repeat 1 to 1000, --for 5 to 3600 whole seconds,
    // --for and --all only after sustained, and an empty value refused.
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
                                               {"--all"},
                                               {"cores", "--all"},
                                               {"whetstone", "--all"},
                                               {"compare", "sustained"}})
        EXPECT_THROW(CliOptions::Parse(arguments), std::invalid_argument) << arguments.back();
}

TEST(CliParse, PrometheusFile)
{
    // An empty string means no Prometheus file; an empty value given on purpose is refused
    // instead, as the rejection cases show.
    EXPECT_EQ(CliOptions::Parse({}).prometheus, "");
    EXPECT_EQ(CliOptions::Parse({"--prometheus", "a.prom", "cpu"}).prometheus, "a.prom");
    EXPECT_EQ(CliOptions::Parse({"--prometheus=/x/b.prom"}).prometheus, "/x/b.prom");
}

// Takes first by value and appends to that copy, so callers can write command + arguments and
// leave both operands unchanged.
std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A value for what each option of the table takes, so that a new one is read here too.
std::string sampleOf(std::string_view value)
{
    // The keys are the value placeholders used in CliOptionTable; an unknown placeholder gets an
    // empty sample, which EveryValueInBothForms reports as a failure.
    const std::map<std::string_view, std::string> samples = {
        {"N", "2"}, {"FILE", "a.out"}, {"PCT", "10"}, {"SECONDS", "30"}};
    const auto found = samples.find(value);
    return found == samples.end() ? std::string() : found->second;
}

// The words before the options of each command the option goes with (or, when not goes, those
// it does not go with): a measurement as the default one, as cores alone and as sustained alone;
// --for and --all only with sustained.
std::vector<std::vector<std::string>> commandsOf(const CliOption &option, bool goes = true)
{
    std::vector<std::vector<std::string>> commands;
    // Sustained is one of the three Measure command lines and the only one --for and --all go
    // with.
    if (option.GoesWith(CliOptions::Command::Measure) == goes)
        commands.insert(commands.end(), {{"sustained"}});
    // The default measurement line and cores are never added for --for or --all, whether goes is
    // true or false.
    if (option.GoesWith(CliOptions::Command::Measure) == goes && option.name != "--for" &&
        option.name != "--all")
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
    // Records the options actually exercised, so the last loop fails if one of the listed options
    // loses its value in the table.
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
            // The parse with the value must differ from the command alone, which shows the value
            // changed some field and was not skipped.
            EXPECT_NE(separate, CliOptions::Parse(command)) << "the value was not read";
            CliOptions joined;
            // joined is constructed first so that EXPECT_NO_THROW can wrap the assignment.
            EXPECT_NO_THROW(joined = CliOptions::Parse(command + std::vector{name + "=" + value}));
            EXPECT_EQ(joined, separate);
            // With its value missing as the last argument, the option must be refused.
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
        // Only flags: options with a value are covered above, and rows without apply are skipped.
        if (!option.value.empty() || !option.apply)
            continue;
        // The long name and the alias, when there is one, e.g. --help and -h, must each give the
        // message with the spelling that was typed.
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
    // Fails if these flags leave the table, which would otherwise let the loop pass having checked
    // nothing.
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
        // Each command line the option does not go with; given[0] is the option name, which the
        // message must begin with, followed by " goes with ".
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

// Each name runs, or is listed or compared, with the commands the table gives it and is refused
// with the others, saying why; every measurement has its name.
TEST(CliParse, NamesGoOnlyWithTheirCommands)
{
    // Measure has no leading word; History and Compare are chosen by their first word.
    const std::pair<CliOptions::Command, std::vector<std::string>> commands[] = {
        {CliOptions::Command::Measure, {}},
        {CliOptions::Command::History, {"history"}},
        {CliOptions::Command::Compare, {"compare"}}};
    std::set<std::string_view> names;
    for (const cpugauge::CliName &name : cpugauge::CliNameTable()) {
        names.insert(name.name);
        for (const auto &[command, words] : commands) {
            const std::vector<std::string> given = words + std::vector{std::string(name.name)};
            SCOPED_TRACE(testing::PrintToString(given));
            if (name.GoesWith(command)) {
                // A name accepted after a command must change the parse result, or it would have
                // been silently dropped.
                EXPECT_NE(CliOptions::Parse(given), CliOptions::Parse(words));
                continue;
            }
            try {
                CliOptions::Parse(given);
                ADD_FAILURE() << "not refused";
            } catch (const std::invalid_argument &error) {
                // The refusal must begin with the name itself.
                EXPECT_TRUE(std::string_view(error.what()).starts_with(name.name)) << error.what();
            }
        }
    }
    // Every key in MeasurementTable must also be a command-line name, so a measurement added
    // without a name fails here.
    for (const cpugauge::MeasurementRow &row : cpugauge::MeasurementTable())
        EXPECT_TRUE(names.contains(row.key)) << row.key;
    for (const std::string_view name : {"cores", "sustained"})
        EXPECT_TRUE(names.contains(name)) << name;
    // One refusal checked outright: cpu cannot be compared.
    EXPECT_THROW(CliOptions::Parse({"compare", "cpu"}), std::invalid_argument);
}

// What the user typed comes back in the message, but never as terminal control.
TEST(CliParse, ShowsArgumentsEscaped)
{
    // The expected messages give the rule: control bytes and DEL become \xNN, a backslash is
    // doubled, and valid UTF-8 text passes unchanged. Bytes that form C1 controls or invalid UTF-8
    // are escaped one byte at a time.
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
            // Each case is a single argument; the --repeat case shows that escaping also applies
            // inside an option's value.
            CliOptions::Parse({argument});
            ADD_FAILURE() << message;
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// Runs Cli in process with dir_ as the only plugin folder; each test starts with an empty folder,
// so nothing is found until install copies a fixture in.
class CliRunTest : public testing::Test {
protected:
    void install(const char *fixture)
    {
        // copy_file throws when the target exists, so install can be called at most once per test.
        fs::copy_file(fixture, dir_ / "CPU.dll");
        fs::copy_file(SPEED_HOST, dir_ / fs::path(SPEED_HOST).filename());
    }

    // Clears both streams first so a test can call run several times and check only the latest
    // output; settings are the decimal separator, then the thousands separator.
    int run(std::vector<std::string> arguments, cpugauge::FormatSettings settings = {})
    {
        out_.str("");
        err_.str("");
        // A fresh Cli for every run, with dir_ as its only search folder.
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
    // Decimal comma and thousands dot: the speed index reads 2,50 and the Whetstone index e.g.
    // 6.100.000,00.
    ASSERT_EQ(run({}, {",", "."}), 0);
    // The CPU line is whatever TCPU32 reports on this machine, so the pattern is built from it.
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
    // Named in an order other than the default, which shows that the JSON members follow the
    // command line, after version and machine.
    ASSERT_EQ(run({"--json", "speed", "cpu", "whetstone"}, {",", "."}), 0);
    // ordered_json keeps members in the order they were written; plain json would sort them.
    const auto json = nlohmann::ordered_json::parse(out_.str());
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "machine", "speed", "cpu", "whetstone"}));
    EXPECT_EQ(json["version"], CPUGAUGE_VERSION);
    // This machine's processor: each member there, known or null, never 0.
    const auto &machine = json["machine"];
    for (const char *key : {"vendor", "model_name", "packages", "cores", "threads", "caches",
                            "max_mhz", "current_mhz"})
        EXPECT_TRUE(machine.contains(key)) << key << ' ' << machine;
    // These counts must be positive when known; unknown ones are null.
    for (const char *key : {"packages", "cores", "threads", "max_mhz"})
        EXPECT_TRUE(machine[key].is_null() || machine[key].get<double>() > 0) << key;
    EXPECT_EQ(json["speed"]["raw"], 250);
    EXPECT_EQ(json["speed"]["text"], "Now = 2.50");
    const int generation = cpugauge::TCPU32().Generation();
    EXPECT_EQ(json["cpu"]["generation"], generation);
    // generation is this machine's, from TCPU32, and text is what TCPU32::Text gives for that
    // generation.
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
    // Every measurement carries its conditions, with doubts an array even when it is empty.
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
    // The fixture gives 250 every time, so all three readings agree and the line says so.
    ASSERT_EQ(run({"speed", "--repeat", "3"}), 0);
    EXPECT_EQ(cpugauge::test::WithoutNotes(out_.str()),
              "CPU Speed ( NOT Mhz !): Now = 2.50 (median of 3 readings, all the same)\n");
    ASSERT_EQ(run({"speed", "--repeat", "3", "--json"}), 0);
    const auto json = nlohmann::json::parse(out_.str());
    // samples keeps every reading in raw units; equal samples give spread_percent 0.
    EXPECT_EQ(json["speed"]["samples"], nlohmann::json({250, 250, 250})) << out_.str();
    EXPECT_EQ(json["speed"]["spread_percent"], 0);
}

TEST_F(CliRunTest, FailedMeasurementIsReportedAndTheOthersStillRun)
{
    // Nothing is installed: cpu needs no plugin and still reports, while speed fails and makes the
    // status 1.
    ASSERT_EQ(run({"cpu", "speed"}), 1);
    // Two error lines: the failure, then the reason naming the search folder.
    EXPECT_EQ(err_.str(),
              "cpugauge-cli: Cannot load CPU.dll \ncpugauge-cli: CPU.dll not found in " +
                  dir_.string() + "\n");
    EXPECT_EQ(cpugauge::test::WithoutNotes(out_.str()),
              "CPU Type: " + cpugauge::TCPU32().GetCPU() + "\n");

    // This fixture's plugin fails at the SPEED lookup, so the load itself gets through and the
    // error comes from the address lookup.
    install(FIXTURE_MISSING);
    ASSERT_EQ(run({"speed", "cpu", "--json"}), 1);
    // The loader's reason follows the message.
    EXPECT_TRUE(
        std::regex_match(err_.str(), std::regex("cpugauge-cli: Cannot get address of SPEED\n"
                                                "cpugauge-cli: .+\n")))
        << err_.str();
    const auto json = nlohmann::json::parse(out_.str());
    // In JSON a failed measurement becomes an object holding only error, and the others still
    // appear in full.
    EXPECT_EQ(json["speed"], nlohmann::json({{"error", "Cannot get address of SPEED"}}));
    EXPECT_EQ(json["cpu"]["text"], cpugauge::TCPU32().GetCPU());
}

// Not only the program's own errors: any std::exception costs one measurement, not the run.
TEST_F(CliRunTest, AnyStandardExceptionIsReported)
{
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so nothing below runs on Windows.
    GTEST_SKIP() << "Windows takes a folder name of any length here, so nothing throws";
#endif
    // A folder name longer than the system takes makes the file system library throw.
    const Cli cli({}, {dir_ / std::string(5000, 'x')});
    // cpu and whetstone need no plugin folder, so only speed throws; status 1 and the two lines
    // still printed show that the exception cost that one measurement.
    ASSERT_EQ(cli.Run(CliOptions::Parse({"cpu", "speed", "whetstone"}), out_, err_), 1);
    // The line is the exception's what() after the program prefix, and its exact wording comes
    // from the standard library.
    EXPECT_TRUE(std::regex_match(err_.str(), std::regex("cpugauge-cli: filesystem error: .*File "
                                                        "name too long.*\n")))
        << err_.str();
    EXPECT_TRUE(std::regex_match(cpugauge::test::WithoutNotes(out_.str()),
                                 std::regex("CPU Type: [^\n]+\nWhetstones Index: [^\n]+\n")))
        << out_.str();
}

} // namespace

namespace {

// The series of the machine's identity, where the build fingerprints the machine for its history;
// none where it keeps none.
std::map<std::string, double> machineSeries()
{
#if CPUGAUGE_HAVE_HISTORY
    using cpugauge::PrometheusLabelValue;
    // Reads the same fingerprint for this machine and escapes each value with
    // PrometheusLabelValue, so the labels compare equal to the file's.
    const auto f = cpugauge::ReadFingerprint(cpugauge::Conditions());
    return {{"cpugauge_machine_info{cpu_vendor=\"" + PrometheusLabelValue(f.cpuVendor) +
                 "\",cpu_family=\"" + PrometheusLabelValue(f.cpuFamily) + "\",cpu_model=\"" +
                 PrometheusLabelValue(f.cpuModel) + "\",cpu_stepping=\"" +
                 PrometheusLabelValue(f.cpuStepping) + "\",microcode=\"" +
                 PrometheusLabelValue(f.microcode) + "\",kernel=\"" +
                 PrometheusLabelValue(f.kernel) + "\"}",
             1}};
#else
    // Without history there is no machine series, so nothing is merged in.
    return {};
#endif
}

// The file holds what the report says, in the same units, for each measurement, and the machine.
TEST_F(CliRunTest, PrometheusFileHoldsTheReportedFigures)
{
    install(FIXTURE_GOOD);
    const fs::path file = dir_ / "cpugauge.prom";
    // With --json the report can be read back, so each expected value below comes from this same
    // run and not from a constant.
    ASSERT_EQ(run({"--json", "--prometheus", file.string()}), 0) << err_.str();
    const auto json = nlohmann::json::parse(out_.str());
    // SeriesOf maps each series name, labels included, to its value.
    const auto series = SeriesOf(file);
    // 1 when the measurement's conditions list any doubt, else 0.
    const auto doubtful = [&](const char *key) {
        return json[key]["conditions"]["doubts"].empty() ? 0.0 : 1.0;
    };
    // Durations are elapsed_ms over 1000, i.e. seconds; the speed index 2.5 is raw 250 over 100;
    // cpu has only an info series with the value 1.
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
    // merge moves the machine entries into expected; the source is a temporary, so nothing is left
    // behind.
    expected.merge(machineSeries());
    EXPECT_EQ(series, expected);
}

// A short sustained run: its summary is its slices', in the JSON report and in the Prometheus
// file alike.
TEST_F(CliRunTest, SustainedRunReportsItsSlices)
{
    // No install: sustained needs no plugin.
    const fs::path file = dir_ / "cpugauge.prom";
    ASSERT_EQ(run({"sustained", "--for", "5", "--json", "--prometheus", file.string()}), 0)
        << err_.str();
    const auto json = nlohmann::ordered_json::parse(out_.str());
    std::vector<std::string> keys;
    for (const auto &[key, value] : json.items())
        keys.push_back(key);
    // Only sustained follows version and machine, since no measurement was named.
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "machine", "sustained"}));
    const auto &sustained = json["sustained"];
    EXPECT_EQ(sustained["seconds_asked"], 5);
    // seconds is the time actually run, at least the 5 asked for.
    EXPECT_GE(sustained["seconds"].get<double>(), 5);
    EXPECT_EQ(sustained["cancelled"], false);
    EXPECT_EQ(sustained["answer"], "same");
    const double peak = sustained["peak_kwips"].get<double>();
    const double held = sustained["sustained_kwips"].get<double>();
    EXPECT_GT(peak, 0);
    EXPECT_GT(held, 0);
    // ratio is held over peak, e.g. 9e6 held of a 12e6 peak gives 0.75.
    EXPECT_DOUBLE_EQ(sustained["ratio"].get<double>(), held / peak);
    const auto &slices = sustained["slices"];
    // Under an emulator one Whetstone may outlast a slice's tenth of a second.
    ASSERT_GE(slices.size(), std::string_view(CLI_EMULATOR).empty() ? 10u : 1u) << sustained;
    std::map<std::string, int> counted;
    // start begins below any slice start so the first comparison passes; best collects the highest
    // rate.
    double best = 0, start = -1;
    for (const auto &slice : slices) {
        // Slice starts must strictly increase.
        EXPECT_GT(slice["start_s"].get<double>(), start);
        start = slice["start_s"].get<double>();
        EXPECT_GT(slice["kwips"].get<double>(), 0);
        // Only slices starting within the asked five seconds count toward the peak; one starting
        // at 5 s or later does not.
        if (start < 5)
            best = std::max(best, slice["kwips"].get<double>());
        for (const auto &reason : slice["reasons"])
            ++counted[reason.get<std::string>()];
        ASSERT_TRUE(slice["conditions"].is_object()) << slice;
        EXPECT_TRUE(slice["conditions"]["doubts"].is_array()) << slice;
    }
    EXPECT_DOUBLE_EQ(peak, best);
    // The summary counts, for each reason, the slices that named it; converting both to json
    // compares the two maps member by member.
    EXPECT_EQ(nlohmann::json(sustained["reasons"]), nlohmann::json(counted));
    const auto &fall = sustained["first_fall_s"];
    // first_fall_s is null when the rate never fell, else a positive time.
    EXPECT_TRUE(fall.is_null() || fall.get<double>() > 0) << fall;
    // Beside the machine's labels, which every file with a history carries.
    auto series = SeriesOf(file);
    // Drops the machine series, which exist only with history, so the comparison holds in both
    // builds.
    std::erase_if(series, [](const auto &sample) {
        return sample.first.rfind("cpugauge_machine_info{", 0) == 0;
    });
    // A sustained run writes just two series, the held rate and the ratio; the peak is not
    // written.
    EXPECT_EQ(series,
              (std::map<std::string, double>{{"cpugauge_whetstone_sustained_kwips", held},
                                             {"cpugauge_whetstone_sustained_ratio", held / peak}}));
}

// The text report: the three figures, the fall or that there was none, and the reasons.
TEST_F(CliRunTest, SustainedRunInText)
{
    // Decimal comma and thousands dot, e.g. "peak 12.000.000,00 KWIPS"; the --for=5 spelling is
    // used here.
    ASSERT_EQ(run({"sustained", "--for=5"}, {",", "."}), 0) << err_.str();
    // The processor clause is optional; reasons read "name in N slice" or "slices", joined by ";
    // ", or else "none".
    const std::regex report(
        "Sustained Whetstone, \\d+,\\d s of 5( on processor \\d+)? \\(\\d+ slices\\):\n"
        "  peak [\\d.]+,\\d\\d KWIPS, sustained [\\d.]+,\\d\\d KWIPS, ratio \\d,\\d\\d\n"
        "  (first fell 10 % below its peak at \\d+,\\d s|never fell 10 % below its peak)\n"
        "  reasons: (none|[a-z_]+ in \\d+ slices?(; [a-z_]+ in \\d+ slices?)*)\n");
    EXPECT_TRUE(std::regex_match(out_.str(), report)) << out_.str();
}

// Every processor at once, one worker each (the program itself): each slice is the sum of the
// processors', the reasons are counted in each processor's slices, and the run is a figure of no
// one processor, which neither the Prometheus file nor the history keeps.
TEST_F(CliRunTest, SustainedRunOnEveryProcessor)
{
    const fs::path file = dir_ / "cpugauge.prom";
    const fs::path history = dir_ / "history.sqlite3";
    // The last argument names the program to start as each processor's worker; KeepHistoryIn puts
    // any history in the test's folder.
    Cli cli(cpugauge::FormatSettings{}, {dir_}, cpugauge::ConditionsProbe(), CLI_PROGRAM);
    cli.KeepHistoryIn(history);
    ASSERT_EQ(cli.Run(CliOptions::Parse({"sustained", "--all", "--for", "5", "--json",
                                         "--prometheus", file.string()}),
                      out_, err_),
              0)
        << err_.str();
    const auto json = nlohmann::ordered_json::parse(out_.str());
    const auto &sustained = json["sustained"];
    // The expected count is the usable processors AllowanceReader reports for this process.
    const std::size_t processors = cpugauge::AllowanceReader().Read().Usable().size();
    EXPECT_EQ(sustained["processors"], processors) << sustained;
    // A run over several processors has no single cpu, so cpu is null.
    EXPECT_TRUE(sustained["cpu"].is_null()) << sustained;
    EXPECT_EQ(sustained["cancelled"], false);
    EXPECT_EQ(sustained["answer"], "same");
    EXPECT_GE(sustained["seconds"].get<double>(), 5);
    const auto &slices = sustained["slices"];
    ASSERT_GE(slices.size(), std::string_view(CLI_EMULATOR).empty() ? 10u : 1u) << sustained;
    std::map<std::string, std::size_t> named;
    double best = 0;
    for (const auto &slice : slices) {
        EXPECT_GT(slice["kwips"].get<double>(), 0);
        // Each summed slice holds at least one run per processor.
        EXPECT_GE(slice["runs"].get<int>(), static_cast<int>(processors)) << slice;
        if (slice["start_s"].get<double>() < 5)
            best = std::max(best, slice["kwips"].get<double>());
        for (const auto &reason : slice["reasons"])
            ++named[reason.get<std::string>()];
    }
    EXPECT_DOUBLE_EQ(sustained["peak_kwips"].get<double>(), best);
    // A summed slice names what any processor's named; each of those counts on its own.
    for (const auto &[reason, count] : named) {
        ASSERT_TRUE(sustained["reasons"].contains(reason)) << reason;
        const auto counted = sustained["reasons"][reason].get<std::size_t>();
        EXPECT_GE(counted, count) << reason;
        EXPECT_LE(counted, count * processors) << reason;
    }
    // The summary names no reason that no summed slice named.
    EXPECT_EQ(sustained["reasons"].size(), named.size()) << sustained["reasons"];
    auto series = SeriesOf(file);
    std::erase_if(series, [](const auto &sample) {
        return sample.first.rfind("cpugauge_machine_info{", 0) == 0;
    });
    // Nothing but machine series: a run on every processor writes no figures.
    EXPECT_TRUE(series.empty()) << series.begin()->first;
#if CPUGAUGE_HAVE_HISTORY
    // History was either never created or holds no run.
    EXPECT_TRUE(!fs::exists(history) || cpugauge::HistoryStore(history).Runs().empty());
#endif
}

// Every core's figures are a short run's, which a quota lets through whole: the report says what
// a long one gets, and only under a quota.
TEST(CliCoresReport, SaysWhatASustainedRunGetsUnderAQuota)
{
    // Built by hand, not measured, so the report is checked on fixed numbers.
    cpugauge::MeasuredRun run;
    run.coresNamed = true;
    run.cores.emplace();
    run.cores->rows.resize(2);
    // A quota of 1.0 processor over 2 rows gives 1.0 / 2 = 0.50.
    const std::string line = "a sustained run gets 0.50 of 2 processors (the cgroup's quota); see "
                             "cpugauge-cli sustained";
    // Once with a quota and once without; without one, neither the line nor sustained_share
    // appears.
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
    // quotaSource gives the wording in the parentheses.
    run.cores->offer.quotaSource = "the job's CPU rate cap";
    EXPECT_NE(cpugauge::TextReport(run, {}).find("0.50 of 2 processors (the job's CPU rate cap); "),
              std::string::npos);
}

// text is the figure already formatted; line is the whole expected report line.
struct ReadingsCase {
    const char *name;
    Measurement measurement;
    const char *text; // the figure as the measurement gives it
    std::vector<double> samples;
    const char *line;
};

// Raw speed readings are hundredths: 250 and 260 give a median of 2.55 and a range of 2.50 to
// 2.60. Cpu readings are generations, so they get a range and no median.
const ReadingsCase kReadingsCases[] = {
    {"GenerationOnce", Measurement::Cpu, "P15", {15}, "CPU Type: P15"},
    {"GenerationTwiceAlike",
     Measurement::Cpu,
     "P15",
     {15, 15},
     "CPU Type: P15 (2 readings, both the same)"},
    {"GenerationOftenAlike",
     Measurement::Cpu,
     "P15",
     {15, 15, 15},
     "CPU Type: P15 (3 readings, all the same)"},
    {"GenerationsThatDiffer",
     Measurement::Cpu,
     "P15",
     {15, 6, 15},
     "CPU Type: P15 (3 readings, from 6 to 15)"},
    {"IndexOnce", Measurement::Speed, "Now = 2.50", {250}, "CPU Speed ( NOT Mhz !): Now = 2.50"},
    {"IndexTwiceAlike",
     Measurement::Speed,
     "Now = 2.50",
     {250, 250},
     "CPU Speed ( NOT Mhz !): Now = 2.50 (median of 2 readings, both the same)"},
    {"IndexTwiceApart",
     Measurement::Speed,
     "Now = 2.55",
     {250, 260},
     "CPU Speed ( NOT Mhz !): Now = 2.55 (median of 2 readings, from 2.50 to 2.60)"},
    {"WhetstoneOftenAlike",
     Measurement::Whetstone,
     "6,100,000.00",
     {6.1e6, 6.1e6, 6.1e6, 6.1e6},
     "Whetstones Index: 6,100,000.00 (median of 4 readings, all the same)"},
    {"WhetstoneOftenApart",
     Measurement::Whetstone,
     "6,181,322.06",
     {6181322.06, 6100000, 6262644.12},
     "Whetstones Index: 6,181,322.06 (median of 3 readings, from 6,100,000.00 to "
     "6,262,644.12)"},
};

// Prints only the name, so a failing case's output stays readable.
void PrintTo(const ReadingsCase &c, std::ostream *out)
{
    *out << c.name;
}

class CliReadingsTest : public testing::TestWithParam<ReadingsCase> {};

INSTANTIATE_TEST_SUITE_P(Counts, CliReadingsTest, testing::ValuesIn(kReadingsCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The text report's line says how many readings a figure is of as a person would: nothing of one,
// both of two, all of more, and a median only of what is an amount.
TEST_P(CliReadingsTest, SaysHowManyReadingsAsAPersonWould)
{
    const ReadingsCase &c = GetParam();
    cpugauge::MeasuredRun run;
    run.named = {c.measurement};
    cpugauge::MeasurementResult &result = run.results.emplace_back();
    result.measurement = c.measurement;
    result.text = c.text;
    result.samples = c.samples;
    // Summarise gives the median and range that the line is built from.
    result.summary = cpugauge::Summarise(c.samples);
    EXPECT_EQ(cpugauge::TextReport(run, {}), std::string(c.line) + "\n");
}

struct MachineCase {
    const char *name;
    cpugauge::ProcessorDetails details;
    const char *json; // the report's machine member
};

// A two-core, four-thread machine; CacheDetails takes instances, total bytes, bytes each, as the
// expected JSON shows.
cpugauge::ProcessorDetails laptopDetails()
{
    cpugauge::ProcessorDetails details;
    details.vendor = "GenuineIntel";
    details.model = "Intel(R) Core(TM) i5-7200U CPU @ 2.50GHz";
    details.packages = 1;
    details.cores = 2;
    details.threads = 4;
    details.l1Data = details.l1Instruction = cpugauge::CacheDetails{2, 65536, 32768};
    details.l2 = cpugauge::CacheDetails{2, 524288, 262144};
    details.l3 = cpugauge::CacheDetails{1, 3145728, 3145728};
    details.maxMHz = 3100;
    details.currentMHz = cpugauge::ClockRange{800, 2712.5};
    return details;
}

// Zeros turn to null, yet a known total stays while its instances and size are zero; a missing
// bytes_each stays null beside a known instance count and total.
const MachineCase kMachineCases[] = {
    {"Laptop", laptopDetails(), R"({
        "vendor": "GenuineIntel", "model_name": "Intel(R) Core(TM) i5-7200U CPU @ 2.50GHz",
        "packages": 1, "cores": 2, "threads": 4,
        "caches": {
            "l1_data": {"instances": 2, "bytes_each": 32768, "total_bytes": 65536},
            "l1_instruction": {"instances": 2, "bytes_each": 32768, "total_bytes": 65536},
            "l2": {"instances": 2, "bytes_each": 262144, "total_bytes": 524288},
            "l3": {"instances": 1, "bytes_each": 3145728, "total_bytes": 3145728}},
        "max_mhz": 3100, "current_mhz": {"low": 800, "high": 2712.5}})"},
    {"NothingTold", {}, R"({
        "vendor": null, "model_name": null, "packages": null, "cores": null, "threads": null,
        "caches": {"l1_data": null, "l1_instruction": null, "l2": null, "l3": null},
        "max_mhz": null, "current_mhz": null})"},
    {"ZerosAreNotKnown",
     [] {
         cpugauge::ProcessorDetails details;
         details.packages = details.cores = details.threads = 0;
         details.l2 = cpugauge::CacheDetails{0, 0, 0};
         details.l3 = cpugauge::CacheDetails{0, 3145728, 0};
         details.maxMHz = 0;
         details.currentMHz = cpugauge::ClockRange{0, 0};
         return details;
     }(),
     R"({
        "vendor": null, "model_name": null, "packages": null, "cores": null, "threads": null,
        "caches": {"l1_data": null, "l1_instruction": null, "l2": null,
                   "l3": {"instances": null, "bytes_each": null, "total_bytes": 3145728}},
        "max_mhz": null, "current_mhz": null})"},
    {"CachesOfTwoSizes",
     [] {
         cpugauge::ProcessorDetails details;
         details.cores = 3;
         details.l2 = cpugauge::CacheDetails{3, 2359296, std::nullopt};
         return details;
     }(),
     R"({
        "vendor": null, "model_name": null, "packages": null, "cores": 3, "threads": null,
        "caches": {"l1_data": null, "l1_instruction": null,
                   "l2": {"instances": 3, "bytes_each": null, "total_bytes": 2359296}, "l3": null},
        "max_mhz": null, "current_mhz": null})"},
};

void PrintTo(const MachineCase &c, std::ostream *out)
{
    *out << c.name;
}

class CliMachineTest : public testing::TestWithParam<MachineCase> {};

INSTANTIATE_TEST_SUITE_P(Machines, CliMachineTest, testing::ValuesIn(kMachineCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The processor by name comes right after the version; what the system does not tell is null,
// never 0, which a program would take for a figure.
TEST_P(CliMachineTest, JsonReportNamesTheProcessor)
{
    cpugauge::MeasuredRun run;
    run.named = {Measurement::Cpu};
    run.machine = GetParam().details;
    const auto json = nlohmann::ordered_json::parse(cpugauge::JsonReport(run));
    // The second member of the ordered JSON must be machine, right after version.
    EXPECT_EQ(std::next(json.begin()).key(), "machine");
    EXPECT_EQ(json["machine"], nlohmann::ordered_json::parse(GetParam().json)) << json["machine"];
}

// A run on two processors at once says where it ran, that each slice is their sum and in how
// many slices the reasons were counted; one on a processor says which, as before.
TEST(CliSustainedReport, SaysWhatEveryProcessorsFiguresAre)
{
    using R = cpugauge::SustainedReason;
    // A sustained run built by hand: 50 slices, with 5.04 s shown as 5.0.
    cpugauge::MeasuredRun run;
    run.sustainedNamed = true;
    run.sustainedSecondsAsked = 5;
    run.sustained.emplace();
    cpugauge::SustainedResult &result = *run.sustained;
    result.slices.resize(50);
    result.seconds = 5.04;
    result.summary.peakKwips = 12e6;
    result.summary.sustainedKwips = 9e6;
    result.summary.ratio = 0.75;
    // 73 and 12 slices; the report names these reasons other_programs and own_share.
    result.summary.reasonSlices = {{R::OtherProgram, 73}, {R::OwnShare, 12}};
    const std::string figures = "  peak 12,000,000.00 KWIPS, sustained 9,000,000.00 KWIPS, ratio "
                                "0.75\n"
                                "  never fell 10 % below its peak\n";
    const cpugauge::FormatSettings settings{".", ","};

    // Two processors: the heading lists them, the reasons count over 50 × 2 = 100 slices, and the
    // JSON cpu is null.
    result.processors = 2;
    run.sustainedCpus = {0, 3};
    EXPECT_EQ(cpugauge::TextReport(run, settings),
              "Sustained Whetstone, 5.0 s of 5 on processors 0, 3 at once (50 slices, each the "
              "sum of theirs):\n" +
                  figures +
                  "  reasons in the 100 slices of the 2 processors: other_programs in 73 slices; "
                  "own_share in 12 slices\n");
    auto json = nlohmann::json::parse(cpugauge::JsonReport(run))["sustained"];
    EXPECT_TRUE(json["cpu"].is_null()) << json;
    EXPECT_EQ(json["processors"], 2) << json;

    // One processor: the heading names it, and the JSON cpu is its number.
    result.processors = 1;
    run.sustainedCpus = {3};
    EXPECT_EQ(cpugauge::TextReport(run, settings),
              "Sustained Whetstone, 5.0 s of 5 on processor 3 (50 slices):\n" + figures +
                  "  reasons: other_programs in 73 slices; own_share in 12 slices\n");
    json = nlohmann::json::parse(cpugauge::JsonReport(run))["sustained"];
    EXPECT_EQ(json["cpu"], 3) << json;
    EXPECT_EQ(json["processors"], 1) << json;
}

// A failed measurement is left out of the file; the file is still written.
TEST_F(CliRunTest, PrometheusFileLeavesOutAFailedMeasurement)
{
    // Speed fails with this fixture; cpu still writes its generation and duration series.
    install(FIXTURE_MISSING);
    const fs::path file = dir_ / "cpugauge.prom";
    EXPECT_EQ(run({"cpu", "speed", "--prometheus=" + file.string()}), 1);
    const auto series = SeriesOf(file);
    // Two series from cpu, its generation info and its duration, plus the machine ones.
    EXPECT_EQ(series.size(), 2u + machineSeries().size());
    EXPECT_EQ(series.count("cpugauge_speed_index"), 0u);
    EXPECT_EQ(series.count("cpugauge_measurement_duration_seconds{measurement=\"cpu\"}"), 1u);
}

// A file that cannot be written costs nothing else: the report is complete, the status is the
// console's for a write error.
TEST_F(CliRunTest, PrometheusWriteError)
{
    // The parent folder does not exist, so opening the file fails with ENOENT.
    const fs::path file = dir_ / "missing" / "cpugauge.prom";
    EXPECT_EQ(run({"cpu", "--prometheus", file.string()}), 1);
    // The report is complete despite the failed write; status 1 comes from the write error alone.
    EXPECT_EQ(out_.str(), "CPU Type: " + cpugauge::TCPU32().GetCPU() + "\n");
    const std::string prefix = "cpugauge-cli: write error: " + file.string() + ": ";
#ifdef _WIN32
    // Windows words the reason its own way, so only the prefix and a reason of some length are
    // checked.
    EXPECT_TRUE(err_.str().starts_with(prefix) && err_.str().size() > prefix.size() + 1)
        << err_.str();
#else
    EXPECT_EQ(err_.str(), prefix + std::strerror(ENOENT) + "\n");
    // Not a file to replace: a named pipe stays one, and says so the same way.
    const fs::path pipe = dir_ / "pipe.prom";
    // A named pipe at the target path; the program refuses it and leaves it in place, and the last
    // check shows it is still a FIFO.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_EQ(run({"cpu", "--prometheus", pipe.string()}), 1);
    EXPECT_EQ(out_.str(), "CPU Type: " + cpugauge::TCPU32().GetCPU() + "\n");
    EXPECT_EQ(err_.str(), "cpugauge-cli: write error: " + pipe.string() +
                              ": not a regular file (a named pipe); it was left as it is\n");
    // symlink_status looks at the path itself, not at what a link would lead to.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
#endif
}

} // namespace
