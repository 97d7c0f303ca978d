#include "plot/SustainedPlotModel.h"
#include "plot/ValueAxis.h"

#include <gtest/gtest.h>

namespace cpugauge {
namespace {

using Entry = PlotModel::Entry;

const FormatSettings kPointDecimals{".", ","};
const FormatSettings kCommaDecimals{",", "."};

std::vector<std::string> tickLabels(const PlotAxis &axis)
{
    std::vector<std::string> labels;
    for (const PlotAxis::Tick &tick : axis.ticks)
        labels.push_back(tick.label);
    return labels;
}

struct SpanCase {
    const char *name;
    double end;
    FormatSettings settings;
    std::vector<std::string> labels;
};

const SpanCase kSpanCases[] = {
    {"AMinute", 60, kPointDecimals, {"0", "20", "40", "60"}},
    {"TheShortest", 5, kPointDecimals, {"0", "1", "2", "3", "4", "5"}},
    {"FiveMinutes", 300, kPointDecimals, {"0", "100", "200", "300"}},
    {"AnHourWithCommas", 3600, kCommaDecimals, {"0", "1.000", "2.000", "3.000", "4.000"}},
    {"ASecondWithCommas", 1, kCommaDecimals, {"0,0", "0,2", "0,4", "0,6", "0,8", "1,0"}},
};

class SpanAxisCases : public testing::TestWithParam<SpanCase> {};
INSTANTIATE_TEST_SUITE_P(Table, SpanAxisCases, testing::ValuesIn(kSpanCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A length known beforehand ends on the first round tick at or past it, not a step beyond.
TEST_P(SpanAxisCases, EndsOnTheFirstTickAtOrPastItsEnd)
{
    const SpanCase &c = GetParam();
    const PlotAxis axis = SpanAxis("Time (s)", c.end, c.settings);
    EXPECT_EQ(tickLabels(axis), c.labels);
    EXPECT_EQ(axis.low, 0);
    EXPECT_EQ(axis.high, axis.ticks.back().at);
    EXPECT_GE(axis.high, c.end);
}

// Ten slices of a second, falling by a third after the fourth.
std::vector<SustainedSlice> fallingSlices()
{
    const double kwips[] = {7.2e6, 7.1e6, 7.15e6, 7.0e6, 4.8e6, 4.7e6, 4.75e6, 4.8e6, 4.7e6, 4.8e6};
    std::vector<SustainedSlice> slices;
    for (int i = 0; i < 10; ++i) {
        SustainedSlice slice;
        slice.startSeconds = i;
        slice.seconds = 1;
        slice.kwips = kwips[i];
        slices.push_back(slice);
    }
    return slices;
}

// The seconds asked across in the user's separators, the KWIPS up, a mark per slice at its
// middle, the peak's and the sustained figure's levels and the first fall, each in the legend.
TEST(SustainedPlotModel, ShowsTheSlicesTheirPeakWhatTheySustainAndTheFall)
{
    const PlotModel model = MakeSustainedPlotModel(fallingSlices(), 60, kCommaDecimals);
    EXPECT_EQ(model.x.title, "Time since the start (s)");
    EXPECT_EQ(tickLabels(model.x), (std::vector<std::string>{"0", "20", "40", "60"}));
    EXPECT_EQ(model.y.title, "Whetstone (KWIPS)");
    EXPECT_EQ(tickLabels(model.y),
              (std::vector<std::string>{"0", "2.000.000", "4.000.000", "6.000.000", "8.000.000"}));
    ASSERT_EQ(model.marks.size(), 10u);
    EXPECT_EQ(model.marks[4].x, 4.5);
    EXPECT_EQ(model.marks[4].y, 4.8e6);
    ASSERT_EQ(model.levels.size(), 2u);
    EXPECT_EQ(model.levels[0].entry, Entry::Peak);
    EXPECT_EQ(model.levels[0].y, 7.2e6);
    EXPECT_EQ(model.levels[1].entry, Entry::Sustained);
    EXPECT_EQ(model.levels[1].y, 4.75e6);
    EXPECT_EQ(model.steps, std::vector<double>{4});
    std::vector<Entry> legend;
    for (const PlotModel::LegendEntry &entry : model.legend)
        legend.push_back(entry.entry);
    EXPECT_EQ(legend,
              (std::vector<Entry>{Entry::Slices, Entry::Peak, Entry::Sustained, Entry::Steps}));
}

// Before its first slice the plot already spans the run, and says it has none yet.
TEST(SustainedPlotModel, BeforeTheFirstSlice)
{
    const PlotModel model = MakeSustainedPlotModel({}, 300, kPointDecimals);
    EXPECT_EQ(tickLabels(model.x), (std::vector<std::string>{"0", "100", "200", "300"}));
    EXPECT_TRUE(model.marks.empty());
    EXPECT_TRUE(model.levels.empty());
    EXPECT_TRUE(model.steps.empty());
    EXPECT_TRUE(model.legend.empty());
    EXPECT_EQ(model.emptyText, "No slice yet.");
}

} // namespace
} // namespace cpugauge
