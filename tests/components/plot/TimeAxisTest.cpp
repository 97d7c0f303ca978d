/*
 * Checks the text and time axis a plot draws from a user's date style. The style holds a
 * short-date pattern, a twelve-hour switch and an offset from UTC in minutes. Table-driven suites
 * run patterns through DateText and spans through TimeAxis. Single tests cover the day that the
 * offset picks, the clock forms and where ticks fall in local time.
 */
#include "plot/TimeAxis.h"
#include "PlotTestRuns.h"

#include <gtest/gtest.h>

namespace cpugauge {
namespace {

using test::At;

struct DateCase {
    const char *name;
    const char *pattern;
    const char *text; // of 2 March 2024
};

// Every case formats the same moment, 2 March 2024 at 13:45. Quoted text is copied as it stands
// and two quotes make one. A pattern with a month name or a lone y is not followed: the ISO form
// is written instead.
const DateCase kDateCases[] = {
    {"Iso", "yyyy-MM-dd", "2024-03-02"},
    {"German", "dd.MM.yyyy", "02.03.2024"},
    {"American", "M/d/yy", "3/2/24"},
    {"British", "d/M/yyyy", "2/3/2024"},
    {"QuotedText", "yyyy'\u5e74'M'\u6708'd'\u65e5'", "2024\u5e743\u67082\u65e5"},
    {"QuotedQuote", "d''M", "2'3"},
    {"MonthNameFallsBack", "d MMM yyyy", "2024-03-02"},
    {"UnknownLetterFallsBack", "dd.MM.y", "2024-03-02"},
};

class DateTextTest : public testing::TestWithParam<DateCase> {};

INSTANTIATE_TEST_SUITE_P(Patterns, DateTextTest, testing::ValuesIn(kDateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(DateTextTest, FollowsTheUsersShortDate)
{
    DateStyle style;
    style.shortDate = GetParam().pattern;
    EXPECT_EQ(DateText(At(2024, 3, 2, 13, 45), style), GetParam().text);
}

TEST(DateText, IsTheDayInTheUsersTimeZone)
{
    // At 23:30 an offset of +60 minutes moves the date to the 15th. At 02:00 on the 15th, -300
    // minutes gives 21:00 on the 14th.
    const std::int64_t lateEvening = At(2024, 3, 14, 23, 30);
    EXPECT_EQ(DateText(lateEvening, {}), "2024-03-14");
    EXPECT_EQ(DateText(lateEvening, {"yyyy-MM-dd", false, 60}), "2024-03-15");
    EXPECT_EQ(DateText(At(2024, 3, 15, 2, 0), {"yyyy-MM-dd", false, -300}), "2024-03-14");
}

TEST(TimeText, TwentyFourOrTwelveHoursWithOrWithoutSeconds)
{
    // The second member picks the twelve-hour clock, where midnight reads 12 AM and noon 12 PM.
    // TimeText's last argument adds the seconds.
    const DateStyle twelve{"yyyy-MM-dd", true, 0};
    EXPECT_EQ(TimeText(At(2024, 3, 14, 0, 5, 9), {}, false), "00:05");
    EXPECT_EQ(TimeText(At(2024, 3, 14, 0, 5, 9), twelve, false), "12:05 AM");
    EXPECT_EQ(TimeText(At(2024, 3, 14, 12, 30), twelve, false), "12:30 PM");
    EXPECT_EQ(TimeText(At(2024, 3, 14, 23, 59, 59), {}, true), "23:59:59");
    EXPECT_EQ(TimeText(At(2024, 3, 14, 23, 59, 59), twelve, true), "11:59:59 PM");
}

struct AxisCase {
    const char *name;
    std::int64_t first, last;
    DateStyle style;
    const char *title;
    std::vector<std::string> labels;
};

// From 09:10 to 15:40 ticks fall every two hours at 10, 12 and 14. An hour east makes the span
// 10:10 to 16:40 local, which adds 16:00. A span over midnight names both days in the title.
// Longer spans are titled Date and tick every two days, every two months from a first of month, or
// every year.
const AxisCase kAxisCases[] = {
    {"Hours",
     At(2024, 3, 14, 9, 10),
     At(2024, 3, 14, 15, 40),
     {},
     "Time (2024-03-14)",
     {"10:00", "12:00", "14:00"}},
    {"HoursTwelve",
     At(2024, 3, 14, 9, 10),
     At(2024, 3, 14, 15, 40),
     {"yyyy-MM-dd", true, 0},
     "Time (2024-03-14)",
     {"10:00 AM", "12:00 PM", "2:00 PM"}},
    {"HoursAnHourEast",
     At(2024, 3, 14, 9, 10),
     At(2024, 3, 14, 15, 40),
     {"yyyy-MM-dd", false, 60},
     "Time (2024-03-14)",
     {"10:00", "12:00", "14:00", "16:00"}},
    {"OverMidnight",
     At(2024, 3, 14, 22, 30),
     At(2024, 3, 15, 1, 30),
     {"dd.MM.yyyy", false, 0},
     "Time (14.03.2024 to 15.03.2024)",
     {"23:00", "00:00", "01:00"}},
    {"Days",
     At(2024, 3, 1, 10),
     At(2024, 3, 12, 18),
     {"M/d/yy", false, 0},
     "Date",
     {"3/2/24", "3/4/24", "3/6/24", "3/8/24", "3/10/24", "3/12/24"}},
    {"Months",
     At(2024, 1, 15),
     At(2024, 9, 20),
     {},
     "Date",
     {"2024-03-01", "2024-05-01", "2024-07-01", "2024-09-01"}},
    {"Years",
     At(2019, 6, 1),
     At(2024, 6, 1),
     {"yyyy", false, 0},
     "Date",
     {"2020", "2021", "2022", "2023", "2024"}},
    // A date without its day names several days alike: each once.
    {"DaysOfOneMonth",
     At(2024, 3, 1, 10),
     At(2024, 3, 12, 18),
     {"MM/yyyy", false, 0},
     "Date",
     {"03/2024"}},
};

class TimeAxisTest : public testing::TestWithParam<AxisCase> {};

INSTANTIATE_TEST_SUITE_P(Spans, TimeAxisTest, testing::ValuesIn(kAxisCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(TimeAxisTest, TicksRoundMomentsInOneStyle)
{
    const AxisCase &c = GetParam();
    // Besides the labels, each tick must lie within low and high, and the axis must reach strictly
    // past both the first and the last moment.
    const PlotAxis axis = TimeAxis(c.first, c.last, c.style);
    EXPECT_EQ(axis.title, c.title);
    std::vector<std::string> labels;
    for (const PlotAxis::Tick &tick : axis.ticks) {
        labels.push_back(tick.label);
        EXPECT_GE(tick.at, axis.low);
        EXPECT_LE(tick.at, axis.high);
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_LT(axis.low, static_cast<double>(c.first));
    EXPECT_GT(axis.high, static_cast<double>(c.last));
}

// The ticks stand on the user's round hours, not on UTC's.
TEST(TimeAxis, TicksAreWhereTheUsersClockIsRound)
{
    // At +90 minutes, 09:10 UTC is 10:40 local, so the first even local hour is 12:00, which is
    // 10:30 UTC.
    const PlotAxis axis =
        TimeAxis(At(2024, 3, 14, 9, 10), At(2024, 3, 14, 15, 40), {"yyyy-MM-dd", false, 90});
    ASSERT_FALSE(axis.ticks.empty());
    EXPECT_EQ(axis.ticks.front().label, "12:00");
    EXPECT_EQ(axis.ticks.front().at, static_cast<double>(At(2024, 3, 14, 10, 30)));
}

} // namespace
} // namespace cpugauge
