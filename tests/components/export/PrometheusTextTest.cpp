/*
 * Checks the exact Prometheus text that PrometheusTextOf builds from MeasurementResult values,
 * optionally with PrometheusFleet machine labels and steps, and the escaping done by
 * PrometheusLabelValue. Results come from the helpers result and doubtful, which set the value,
 * the display text, the elapsed time and the run conditions. Expected output is compared whole, so
 * metric order, HELP and TYPE lines, number formatting and label escaping are all fixed by these
 * strings. The locale test repeats the same input under a German locale to show that the numbers
 * do not follow it.
 */
#include "export/PrometheusText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using cpugauge::Measurement;
using cpugauge::MeasurementResult;
using cpugauge::PrometheusLabelValue;
using cpugauge::PrometheusTextOf;

namespace {

// elapsedMs is set both on the result and in its conditions; the duration metric shows it in
// seconds, so 0.25 becomes 0.00025.
MeasurementResult result(Measurement measurement, double value, std::string text, double elapsedMs)
{
    MeasurementResult result;
    result.measurement = measurement;
    result.value = value;
    result.text = std::move(text);
    result.elapsedMs = elapsedMs;
    result.conditions.elapsedMs = elapsedMs;
    return result;
}

MeasurementResult doubtful(MeasurementResult result)
{
    result.conditions.ownCpuPercent = 40; // had the processor for less than 90 % of the run
    return result;
}

// Worked from the results in the first test: the Cpu text P15 becomes the cpu_type label, the
// speed value 5532 prints as 55.32, and the durations of 0.25, 1500 and 12 ms print as 0.00025,
// 1.5 and 0.012 seconds. Cpu gets no doubtful sample, and only the Whetstone result, made
// doubtful, has 1.
const char *const kAllThree =
    "# HELP cpugauge_generation_info The processor generation as cpugauge names it, in the label "
    "cpu_type.\n"
    "# TYPE cpugauge_generation_info gauge\n"
    "cpugauge_generation_info{cpu_type=\"P15\"} 1\n"
    "# HELP cpugauge_speed_index A relative speed index of the processor; not a clock frequency.\n"
    "# TYPE cpugauge_speed_index gauge\n"
    "cpugauge_speed_index 55.32\n"
    "# HELP cpugauge_whetstone_kwips Floating-point performance from the Whetstone benchmark, in "
    "thousands of Whetstone instructions per second.\n"
    "# TYPE cpugauge_whetstone_kwips gauge\n"
    "cpugauge_whetstone_kwips 6127893.11\n"
    "# HELP cpugauge_figure_doubtful 1 when the conditions of the run made the figure doubtful, "
    "else 0.\n"
    "# TYPE cpugauge_figure_doubtful gauge\n"
    "cpugauge_figure_doubtful{measurement=\"speed\"} 0\n"
    "cpugauge_figure_doubtful{measurement=\"whetstone\"} 1\n"
    "# HELP cpugauge_measurement_duration_seconds How long the measurement took, every repetition "
    "included.\n"
    "# TYPE cpugauge_measurement_duration_seconds gauge\n"
    "cpugauge_measurement_duration_seconds{measurement=\"cpu\"} 0.00025\n"
    "cpugauge_measurement_duration_seconds{measurement=\"speed\"} 1.5\n"
    "cpugauge_measurement_duration_seconds{measurement=\"whetstone\"} 0.012\n";

// Each metric once, its samples together whatever the order measured, no timestamps; numbers in
// the C locale whatever the user's, the speed index in whole units.
TEST(PrometheusText, GroupsEachMetricInTheCLocale)
{
    // The display texts use comma decimals and dot grouping, yet the output uses only the numeric
    // values in C-locale form.
    const std::vector<MeasurementResult> results = {
        result(Measurement::Cpu, 15, "P15", 0.25), result(Measurement::Speed, 5532, "55,32", 1500),
        doubtful(result(Measurement::Whetstone, 6127893.11, "6.127.893,11", 12))};
    EXPECT_EQ(PrometheusTextOf(results), kAllThree);
    // If the locale cannot be set, the test skips, after the C-locale check has already run.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is missing (scripts/deps.sh test makes it)";
    const std::string text = PrometheusTextOf(results);
    // Restored before the assertion, so a failure still leaves the rest of the suite in the C
    // locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, kAllThree);
}

// A measurement that failed is left out: no metric without samples, no empty HELP.
TEST(PrometheusText, LeavesOutWhatWasNotMeasured)
{
    // Only a Whetstone result is given, so neither the generation metric nor the speed metric
    // appears, not even as a HELP line; 2.5e6 prints as 2500000 and 10 ms as 0.01 seconds.
    EXPECT_EQ(PrometheusTextOf({result(Measurement::Whetstone, 2.5e6, "", 10)}),
              "# HELP cpugauge_whetstone_kwips Floating-point performance from the Whetstone "
              "benchmark, in thousands of Whetstone instructions per second.\n"
              "# TYPE cpugauge_whetstone_kwips gauge\n"
              "cpugauge_whetstone_kwips 2500000\n"
              "# HELP cpugauge_figure_doubtful 1 when the conditions of the run made the figure "
              "doubtful, else 0.\n"
              "# TYPE cpugauge_figure_doubtful gauge\n"
              "cpugauge_figure_doubtful{measurement=\"whetstone\"} 0\n"
              "# HELP cpugauge_measurement_duration_seconds How long the measurement took, every "
              "repetition included.\n"
              "# TYPE cpugauge_measurement_duration_seconds gauge\n"
              "cpugauge_measurement_duration_seconds{measurement=\"whetstone\"} 0.01\n");
    // No results give an empty string, not headers alone.
    EXPECT_EQ(PrometheusTextOf({}), "");
}

// The Whetstone's answer has a gauge of its own; a wrong one leaves its figure out.
TEST(PrometheusText, AWrongAnswerIsAGaugeAndNoFigure)
{
    const char *const kHelp =
        "# HELP cpugauge_answer_wrong 1 when the Whetstone computed a wrong answer: its samples "
        "disagreed, or it disagreed with earlier runs of the same software; its figure is left "
        "out. Else 0.\n"
        "# TYPE cpugauge_answer_wrong gauge\n";
    for (const bool wrong : {false, true}) {
        MeasurementResult whetstone = result(Measurement::Whetstone, 2.5e6, "", 10);
        // When wrong, the middle sample is 2, so the three samples disagree; with all three at 1
        // the answer stands and the kwips figure is printed.
        whetstone.answer =
            cpugauge::AnswerOfSamples({1, wrong ? 2u : 1u, 1}, "build", cpugauge::SampleNames(3));
        const std::string text = PrometheusTextOf({whetstone});
        EXPECT_NE(text.find(std::string(kHelp) +
                            "cpugauge_answer_wrong{measurement=\"whetstone\"} " +
                            (wrong ? "1" : "0") + "\n"),
                  std::string::npos)
            << text;
        // The figure metric must be absent exactly when the answer is wrong.
        EXPECT_EQ(text.find("cpugauge_whetstone_kwips") == std::string::npos, wrong) << text;
    }
}

// The machine's labels and the steps in its history come after every figure, which stay as they
// were; a label the system did not tell is empty, and a label value is escaped.
TEST(PrometheusText, FleetLabelsAndStepsFollowTheFigures)
{
    const std::vector<MeasurementResult> results = {
        result(Measurement::Cpu, 15, "P15", 0.25), result(Measurement::Speed, 5532, "55,32", 1500),
        doubtful(result(Measurement::Whetstone, 6127893.11, "6.127.893,11", 12))};
    cpugauge::PrometheusFleet fleet;
    // The fifth label, microcode, is empty and must still appear, as an empty value; the quotes in
    // the kernel string must come out backslash-escaped.
    fleet.machine = {"AuthenticAMD", "26", "17", "0", "", "6.1.0 \"own\""};
    // Step times are in milliseconds: 1'700'000'000'123 prints as 1700000000.123 seconds and
    // 1'700'003'600'000 as 1700003600; samples keep the order given, whetstone before speed.
    fleet.steps = {{Measurement::Whetstone, -20.5, 1'700'000'000'123},
                   {Measurement::Speed, 4, 1'700'003'600'000}};
    EXPECT_EQ(PrometheusTextOf(results, fleet),
              std::string(kAllThree) +
                  "# HELP cpugauge_machine_info The machine as the fleet's rules find its peers, "
                  "in labels: its processor's vendor, family, model and stepping, its microcode "
                  "and its kernel; empty where the system does not tell.\n"
                  "# TYPE cpugauge_machine_info gauge\n"
                  "cpugauge_machine_info{cpu_vendor=\"AuthenticAMD\",cpu_family=\"26\","
                  "cpu_model=\"17\",cpu_stepping=\"0\",microcode=\"\",kernel=\"6.1.0 "
                  "\\\"own\\\"\"} 1\n"
                  "# HELP cpugauge_step_percent The latest lasting step in this machine's clean "
                  "runs of the measurement, as its history finds it: the median after it against "
                  "the median before it, in percent. Absent without one.\n"
                  "# TYPE cpugauge_step_percent gauge\n"
                  "cpugauge_step_percent{measurement=\"whetstone\"} -20.5\n"
                  "cpugauge_step_percent{measurement=\"speed\"} 4\n"
                  "# HELP cpugauge_step_time_seconds When the first run after that step was "
                  "taken, in seconds since 1970.\n"
                  "# TYPE cpugauge_step_time_seconds gauge\n"
                  "cpugauge_step_time_seconds{measurement=\"whetstone\"} 1700000000.123\n"
                  "cpugauge_step_time_seconds{measurement=\"speed\"} 1700003600\n");
    // Without a figure the machine is still told; without a step there is no step metric.
    cpugauge::PrometheusFleet machineOnly;
    machineOnly.machine = {"GenuineIntel", "6", "85", "7", "0x5003604", "6.1.0-17-amd64"};
    // With a machine but no results, only the machine metric is printed, and an empty steps list
    // gives no step metric at all.
    EXPECT_EQ(PrometheusTextOf({}, machineOnly),
              "# HELP cpugauge_machine_info The machine as the fleet's rules find its peers, in "
              "labels: its processor's vendor, family, model and stepping, its microcode and its "
              "kernel; empty where the system does not tell.\n"
              "# TYPE cpugauge_machine_info gauge\n"
              "cpugauge_machine_info{cpu_vendor=\"GenuineIntel\",cpu_family=\"6\",cpu_model="
              "\"85\",cpu_stepping=\"7\",microcode=\"0x5003604\",kernel=\"6.1.0-17-amd64\"} 1\n");
}

TEST(PrometheusText, EscapesTheProcessorTypeLabel)
{
    // The double quote, backslash and line feed in the processor text each become their escaped
    // pair inside the cpu_type label.
    const std::string text = PrometheusTextOf({result(Measurement::Cpu, 6, "P \"6\"\\\n", 1)});
    EXPECT_NE(text.find("cpugauge_generation_info{cpu_type=\"P \\\"6\\\"\\\\\\n\"} 1\n"),
              std::string::npos)
        << text;
}

// name labels the generated test; escaped is the exact output expected from text.
struct LabelCase {
    const char *name;
    std::string text;
    std::string escaped;
};

class PrometheusLabelTest : public testing::TestWithParam<LabelCase> {};

// Only backslash, double quote and line feed are escaped, while tab and carriage return pass
// through. TwoAndFourByteCharacters passes unchanged. Each byte of the stray, cut-short, overlong,
// surrogate and beyond-Unicode inputs becomes one copy of the same three-byte sequence, so
// CutShort's two bytes after a give two copies and BeyondUnicode's four bytes give four.
const LabelCase kLabelCases[] = {
    {"Plain", "P15", "P15"},
    {"Backslash", "C:\\x", "C:\\\\x"},
    {"DoubleQuote", "say \"hi\"", "say \\\"hi\\\""},
    {"LineFeed", "a\nb", "a\\nb"},
    {"TabAndCarriageReturnStay", "a\tb\r", "a\tb\r"},
    {"TwoAndFourByteCharacters", "K\xC3\xA9 \xF0\x9F\x98\x80", "K\xC3\xA9 \xF0\x9F\x98\x80"},
    {"StrayByte",
     "a\xFF"
     "b",
     "a\xEF\xBF\xBD"
     "b"},
    {"CutShort", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"Overlong", "\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"Surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"BeyondUnicode", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
};

INSTANTIATE_TEST_SUITE_P(Values, PrometheusLabelTest, testing::ValuesIn(kLabelCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(PrometheusLabelTest, EscapesAsTheFormatAsks)
{
    EXPECT_EQ(PrometheusLabelValue(GetParam().text), GetParam().escaped);
}

} // namespace
