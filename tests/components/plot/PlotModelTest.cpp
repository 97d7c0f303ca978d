/*
 * Checks what MakePlotModel builds from a history of stored runs: the value axis with its title
 * and its ticks labelled in the user's separators, the date or time axis, one mark per run by its
 * kind, the quartile band of clean runs, the legend and the step lines. The daily helper lays out
 * one run a day, so each table row lists only values and kinds, and each parameterised suite names
 * its instances after the rows. It also checks ShownValue, which turns a kept speed index into
 * points.
 */
#include "plot/PlotModel.h"
#include "PlotTestRuns.h"
#include "cpu/CPU32.h"
#include "measure/MeasurementTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace cpugauge {
namespace {

using test::At;
using test::Kind;
using test::PlotRun;

// The first string is the decimal separator and the second the thousands separator, so kEnglish
// writes 2,000,000 and 0.2.
const FormatSettings kEnglish{".", ","};
const FormatSettings kGerman{",", "."};
// The default style writes dates as year-month-day.
const DateStyle kIsoDates{};
const DateStyle kGermanDates{"dd.MM.yyyy", false, 0};

// Tick labels in axis order, so that a whole axis compares in one expectation.
std::vector<std::string> labelsOf(const PlotAxis &axis)
{
    std::vector<std::string> labels;
    for (const PlotAxis::Tick &tick : axis.ticks)
        labels.push_back(tick.label);
    return labels;
}

// A run a day at ten, oldest first.
std::vector<StoredRun> daily(const std::vector<double> &values, Measurement measurement,
                             const std::vector<Kind> &kinds = {})
{
    std::vector<StoredRun> runs;
    for (std::size_t i = 0; i < values.size(); ++i)
        runs.push_back(PlotRun(At(2024, 3, 1 + static_cast<unsigned>(i), 10), values[i],
                               i < kinds.size() ? kinds[i] : Kind::Clean, RowOf(measurement).key));
    return runs;
}

struct ValueCase {
    const char *name;
    Measurement measurement;
    // For the speed index ShownValue divides these by 100, so 4754 is drawn at 47.54.
    std::vector<double> kept; // as the runs keep them
    FormatSettings settings;
    const char *title;
    std::vector<std::string> labels;
};

// The axis tops out on a round tick above the highest shown value: speed 56.37 ends at 60 in steps
// of 20, a top of 40 gets a tick beyond it at 50, and 0.61 ends at 0,8 with a German decimal
// comma.
const ValueCase kValueCases[] = {
    {"WhetstoneEnglish",
     Measurement::Whetstone,
     {7880386.76, 7801582.89, 7958004.12},
     kEnglish,
     "Whetstone (KWIPS)",
     {"0", "2,000,000", "4,000,000", "6,000,000", "8,000,000"}},
    {"WhetstoneGerman",
     Measurement::Whetstone,
     {7880386.76, 7801582.89, 7958004.12},
     kGerman,
     "Whetstone (KWIPS)",
     {"0", "2.000.000", "4.000.000", "6.000.000", "8.000.000"}},
    {"SpeedIndexInWholePoints",
     Measurement::Speed,
     {4754, 5010, 5637},
     kEnglish,
     "Speed index",
     {"0", "20", "40", "60"}},
    {"SpeedIndexOnARoundFigure",
     Measurement::Speed,
     {2000, 4000},
     kEnglish,
     "Speed index",
     {"0", "10", "20", "30", "40", "50"}},
    {"SpeedIndexBelowOneGerman",
     Measurement::Speed,
     {42, 55, 61},
     kGerman,
     "Speed index",
     {"0,0", "0,2", "0,4", "0,6", "0,8"}},
};

class PlotValueAxisTest : public testing::TestWithParam<ValueCase> {};

INSTANTIATE_TEST_SUITE_P(Figures, PlotValueAxisTest, testing::ValuesIn(kValueCases),
                         [](const auto &info) { return std::string(info.param.name); });

// 1 % of scatter stays 1 % of the height: the axis starts at zero and ends on a round figure just
// above the runs, labelled as the user writes numbers.
TEST_P(PlotValueAxisTest, StartsAtZeroWithRoundLabelledTicks)
{
    const ValueCase &c = GetParam();
    const PlotModel model =
        MakePlotModel(daily(c.kept, c.measurement), c.measurement, c.settings, kIsoDates);
    EXPECT_EQ(model.y.title, c.title);
    EXPECT_EQ(labelsOf(model.y), c.labels);
    EXPECT_EQ(model.y.low, 0);
    ASSERT_FALSE(model.y.ticks.empty());
    // The axis ends exactly on its last tick.
    EXPECT_EQ(model.y.high, model.y.ticks.back().at);
    EXPECT_TRUE(model.fromZero);
    EXPECT_EQ(model.baselineNote, "");
    ASSERT_EQ(model.marks.size(), c.kept.size());
    for (std::size_t i = 0; i < c.kept.size(); ++i)
        EXPECT_DOUBLE_EQ(model.marks[i].y, ShownValue(c.measurement, c.kept[i]));
}

TEST(PlotModel, TheSpeedIndexIsShownInPointsAndItsBandToo)
{
    EXPECT_DOUBLE_EQ(ShownValue(Measurement::Speed, 5637), 56.37);
    EXPECT_DOUBLE_EQ(ShownValue(Measurement::Whetstone, 5637), 5637);
    // Quartiles of 4700 to 5100 by hundreds, the noted run left out.
    const PlotModel model = MakePlotModel(
        daily({4700, 3000, 4800, 4900, 5000, 5100}, Measurement::Speed, {Kind::Clean, Kind::Noted}),
        Measurement::Speed, kEnglish, kIsoDates);
    // The band bounds are in points like the marks, so the kept 4800 becomes 48.
    ASSERT_TRUE(model.band);
    EXPECT_DOUBLE_EQ(model.band->lower, 48);
    EXPECT_DOUBLE_EQ(model.band->median, 49);
    EXPECT_DOUBLE_EQ(model.band->upper, 50);
}

struct GenerationCase {
    const char *name;
    std::vector<double> generations;
    // Expected tick names on x86 builds, one per distinct generation, lowest first.
    std::vector<std::string> x86Labels;
};

// {3, 4, 5, 4} holds three distinct generations, so there are three ticks; a repeated generation
// adds none.
const GenerationCase kGenerationCases[] = {
    {"Early", {3, 4, 5, 4}, {"80386", "80486", "Pentium"}},
    {"MachineChanged", {6, 6, 15}, {"P 6", "P15"}},
};

class PlotGenerationTest : public testing::TestWithParam<GenerationCase> {};

INSTANTIATE_TEST_SUITE_P(Histories, PlotGenerationTest, testing::ValuesIn(kGenerationCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Generations are names, not amounts: a tick at each one seen, named as the window names it,
// and a note that the heights are not to be compared.
TEST_P(PlotGenerationTest, NamesEachGenerationSeen)
{
    const GenerationCase &c = GetParam();
    const PlotModel model = MakePlotModel(daily(c.generations, Measurement::Cpu), Measurement::Cpu,
                                          kEnglish, kIsoDates);
    EXPECT_EQ(model.y.title, "CPU type");
#if defined(__x86_64__) || defined(__i386__)
    // Names are compared exactly only on x86; on other builds the ticks are checked only against
    // TCPU32::Text.
    EXPECT_EQ(labelsOf(model.y), c.x86Labels);
#endif
    ASSERT_EQ(model.y.ticks.size(), c.x86Labels.size());
    for (const PlotAxis::Tick &tick : model.y.ticks)
        EXPECT_EQ(tick.label, TCPU32::Text(static_cast<int>(tick.at)));
    // Padding below the lowest generation and above the highest keeps every tick off the plot's
    // edges.
    EXPECT_LT(model.y.low, model.y.ticks.front().at);
    EXPECT_GT(model.y.high, model.y.ticks.back().at);
    EXPECT_FALSE(model.fromZero);
    EXPECT_EQ(model.baselineNote, "each level a processor generation, not an amount");
    EXPECT_FALSE(model.band);
    ASSERT_EQ(model.marks.size(), c.generations.size());
    // Marks keep the raw generation, with no ShownValue scaling.
    EXPECT_EQ(model.marks.back().y, c.generations.back());
}

TEST(PlotModel, DatesInTheUsersStyle)
{
    const auto runs = daily({7880386.76, 7801582.89, 7958004.12, 7900000, 7850000, 7920000},
                            Measurement::Whetstone);
    const PlotModel english = MakePlotModel(runs, Measurement::Whetstone, kEnglish, kIsoDates);
    EXPECT_EQ(english.x.title, "Date");
    EXPECT_EQ(labelsOf(english.x),
              (std::vector<std::string>{"2024-03-02", "2024-03-03", "2024-03-04", "2024-03-05",
                                        "2024-03-06"}));
    const PlotModel german = MakePlotModel(runs, Measurement::Whetstone, kGerman, kGermanDates);
    EXPECT_EQ(labelsOf(german.x),
              (std::vector<std::string>{"02.03.2024", "03.03.2024", "04.03.2024", "05.03.2024",
                                        "06.03.2024"}));
    ASSERT_EQ(german.marks.size(), runs.size());
    // A mark's x is the run's time in milliseconds, the axis's own unit.
    EXPECT_DOUBLE_EQ(german.marks.front().x, static_cast<double>(runs.front().timeMs));
    // Fractions strictly between 0 and 1 put the first and last runs inside the axis, not on its
    // ends.
    EXPECT_GT(german.x.Fraction(german.marks.front().x), 0);
    EXPECT_LT(german.x.Fraction(german.marks.back().x), 1);
}

// Runs within a minute: ticks every ten seconds, labelled with their seconds, each label once.
TEST(PlotModel, RunsWithinAMinuteHaveDistinctTimeLabels)
{
    std::vector<StoredRun> runs;
    for (const int second : {5, 20, 41})
        runs.push_back(PlotRun(At(2024, 3, 14, 12, 0, second), 7880386.76));
    const PlotModel model = MakePlotModel(runs, Measurement::Whetstone, kGerman, kGermanDates);
    // Within one day the date moves into the title, and the labels show only the clock time.
    EXPECT_EQ(model.x.title, "Time (14.03.2024)");
    EXPECT_EQ(labelsOf(model.x), (std::vector<std::string>{"12:00:00", "12:00:10", "12:00:20",
                                                           "12:00:30", "12:00:40", "12:00:50"}));
}

using Entry = PlotModel::Entry;
struct LegendCase {
    const char *name;
    std::vector<StoredRun> runs;
    // Indexes of runs where a step begins; index i draws its line midway between runs i-1 and i.
    std::vector<std::size_t> steps;
    std::vector<std::pair<Entry, std::string>> legend;
};

std::vector<StoredRun> twoSetUps()
{
    // Three runs on the default kernel, then two on another; the different kernel fingerprint
    // starts a new set-up.
    auto runs = daily({7.8e6, 7.9e6, 7.85e6}, Measurement::Whetstone);
    for (const double value : {8.1e6, 8.2e6})
        runs.push_back(PlotRun(At(2024, 3, 9, 10) + static_cast<std::int64_t>(runs.size()) * 1000,
                               value, Kind::Clean, "whetstone", "6.1.0-18-amd64"));
    return runs;
}

// Entries appear only for what is drawn: AllClean has no noted or wrong runs and no steps,
// OnlyNoted has no clean runs and so no band or median, and TwoSetUps bands only the later
// kernel's runs.
const LegendCase kLegendCases[] = {
    {"AllClean",
     daily({7.8e6, 7.9e6, 7.85e6}, Measurement::Whetstone),
     {},
     {{Entry::CleanRuns, "Clean runs"},
      {Entry::Band, "Middle half of clean runs"},
      {Entry::Median, "Median of clean runs"}}},
    {"EveryKind",
     daily({7.8e6, 7.9e6, 7.85e6, 6.1e6, 8.4e6}, Measurement::Whetstone,
           {Kind::Clean, Kind::Noted, Kind::Clean, Kind::Wrong, Kind::Clean}),
     {3},
     {{Entry::CleanRuns, "Clean runs"},
      {Entry::NotedRuns, "Runs with notes"},
      {Entry::WrongAnswers, "Wrong answers (no figure)"},
      {Entry::Band, "Middle half of clean runs"},
      {Entry::Median, "Median of clean runs"},
      {Entry::Steps, "Steps found"}}},
    {"OnlyNoted",
     daily({7.8e6, 7.9e6}, Measurement::Whetstone, {Kind::Noted, Kind::Noted}),
     {},
     {{Entry::NotedRuns, "Runs with notes"}}},
    {"TwoSetUps",
     twoSetUps(),
     {},
     {{Entry::CleanRuns, "Clean runs"},
      {Entry::Band, "Middle half of the latest set-up's clean runs"},
      {Entry::Median, "Median of the latest set-up's clean runs"}}},
};

class PlotLegendTest : public testing::TestWithParam<LegendCase> {};

INSTANTIATE_TEST_SUITE_P(Histories, PlotLegendTest, testing::ValuesIn(kLegendCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(PlotLegendTest, NamesWhatThePlotShowsAndNothingElse)
{
    const LegendCase &c = GetParam();
    const PlotModel model =
        MakePlotModel(c.runs, Measurement::Whetstone, kEnglish, kIsoDates, c.steps);
    std::vector<std::pair<Entry, std::string>> legend;
    for (const PlotModel::LegendEntry &entry : model.legend)
        legend.emplace_back(entry.entry, entry.text);
    EXPECT_EQ(legend, c.legend);
    // The band exists exactly when the legend names it.
    EXPECT_EQ(model.band.has_value(),
              std::any_of(legend.begin(), legend.end(),
                          [](const auto &entry) { return entry.first == Entry::Band; }));
}

// A wrong answer is no figure: its mark stands at the foot of the axis, at its time, and its value
// does not stretch the axis.
TEST(PlotModel, MarksEachRunByWhatWasFoundInIt)
{
    // PlotRun sets an answer for Kind::Wrong, which makes the last run a wrong answer; its 5e7
    // lies far above the rest.
    const auto runs = daily({7.8e6, 7.9e6, 7.85e6, 5e7}, Measurement::Whetstone,
                            {Kind::Clean, Kind::Noted, Kind::Clean, Kind::Wrong});
    const PlotModel model = MakePlotModel(runs, Measurement::Whetstone, kEnglish, kIsoDates, {2});
    std::vector<PlotModel::MarkKind> kinds;
    for (const PlotModel::Mark &mark : model.marks)
        kinds.push_back(mark.kind);
    using K = PlotModel::MarkKind;
    ASSERT_EQ(kinds, (std::vector<K>{K::Clean, K::Noted, K::Clean, K::WrongAnswer}));
    EXPECT_EQ(model.marks[3].run, 3u);
    // Drawn at the axis foot, whatever its value.
    EXPECT_EQ(model.marks[3].y, model.y.low);
    EXPECT_DOUBLE_EQ(model.marks[3].x, static_cast<double>(runs[3].timeMs));
    // 8e6 is the round top above 7.9e6; the wrong answer's 5e7 is not counted.
    EXPECT_EQ(model.y.high, 8e6);
    ASSERT_EQ(model.steps.size(), 1u);
    // Step index 2 lies between run 1 on March 2 at 10:00 and run 2 on March 3 at 10:00, so its
    // line stands at the midpoint, March 2 at 22:00.
    EXPECT_DOUBLE_EQ(model.steps[0], static_cast<double>(At(2024, 3, 2, 22)));
    // Index 0 has no earlier run and 4 is past the last run, so both are refused with
    // invalid_argument.
    EXPECT_THROW(MakePlotModel(runs, Measurement::Whetstone, kEnglish, kIsoDates, {0}),
                 std::invalid_argument);
    EXPECT_THROW(MakePlotModel(runs, Measurement::Whetstone, kEnglish, kIsoDates, {4}),
                 std::invalid_argument);
}

// Nor a note on levels that are not drawn.
TEST(PlotModel, NoRunsGiveTitlesAlone)
{
    for (const Measurement measurement : {Measurement::Whetstone, Measurement::Cpu}) {
        const PlotModel model = MakePlotModel({}, measurement, kEnglish, kIsoDates);
        EXPECT_EQ(model.y.title,
                  measurement == Measurement::Cpu ? "CPU type" : "Whetstone (KWIPS)");
        // With no runs the time axis is titled plain Time, with no date.
        EXPECT_EQ(model.x.title, "Time");
        EXPECT_TRUE(model.x.ticks.empty());
        EXPECT_TRUE(model.y.ticks.empty());
        EXPECT_TRUE(model.marks.empty());
        EXPECT_FALSE(model.band);
        EXPECT_TRUE(model.legend.empty());
        EXPECT_EQ(model.baselineNote, "");
    }
}

} // namespace
} // namespace cpugauge
