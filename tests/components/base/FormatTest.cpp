/*
 * Tests FormatFloat and FormatInteger over tables. Each float case is formatted twice, with
 * point-and-comma and comma-and-point separators. The float table covers half-away-from-zero
 * rounding, carries into a new digit, negatives that round to zero, and pictures with required or
 * optional digits. The grouping table passes a C-library grouping string as the third setting.
 * Further tests cover the user's locale, separators of several bytes, NaN and infinity, a rejected
 * picture, and printf-style integer widths.
 */
#include "base/Format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using cpugauge::FormatFloat;
using cpugauge::FormatInteger;
using cpugauge::FormatSettings;

namespace {

struct FloatCase {
    const char *name;
    const char *pattern;
    double value;
    const char *english;
    const char *german;
};

class FormatFloatTest : public testing::TestWithParam<FloatCase> {};

// '#' marks an optional digit and '0' a required one, so 0.25 prints as ".25" under "#,###.#0".
// Under "0.0" the same value needs one integer digit and rounds to "0.3".
const FloatCase kFloatCases[] = {
    {"SevenAndAHalf", "#,###,###.#0", 7.5, "7.50", "7,50"},
    {"Quarter", "#,###,###.#0", 0.25, ".25", ",25"},
    {"Half", "#,###.#0", 0.5, ".50", ",50"},
    {"Zero", "#,###.#0", 0.0, ".00", ",00"},
    {"Millions", "#,###,###.#0", 1234567.891, "1,234,567.89", "1.234.567,89"},
    {"Thousand", "#,###,###.#0", 1000.0, "1,000.00", "1.000,00"},
    {"BelowThousand", "#,###.#0", 999.994, "999.99", "999,99"},
    {"RoundsUpToThousand", "#,###.#0", 999.995, "1,000.00", "1.000,00"},
    {"HalfCentAwayFromZero", "#,###.#0", 2.675, "2.68", "2,68"},
    {"CarryIntoNewDigit", "#,###.#0", 9.999, "10.00", "10,00"},
    {"TinyRoundsToZero", "#,###.#0", 0.004, ".00", ",00"},
    {"TinyRoundsUp", "#,###.#0", 0.005, ".01", ",01"},
    {"Negative", "#,###,###.#0", -1234.5, "-1,234.50", "-1.234,50"},
    {"NegativeBelowOne", "#,###.#0", -0.5, "-.50", "-,50"},
    {"NegativeRoundsToZero", "#,###.#0", -0.001, ".00", ",00"},
    {"NegativeZero", "#,###.#0", -0.0, ".00", ",00"},
    {"Large", "#,###,###.#0", 1e20, "100,000,000,000,000,000,000.00",
     "100.000.000.000.000.000.000,00"},
    {"FifteenDigits", "#,###,###.#0", 1234567890123.456, "1,234,567,890,123.46",
     "1.234.567.890.123,46"},
    {"LeadingZeroRequired", "0.0", 0.25, "0.3", "0,3"},
    {"NoDecimals", "#,##0", 1234.5, "1,235", "1.235"},
    {"OptionalDecimalsTrimmed", "0.##", 1.5, "1.5", "1,5"},
    {"WhetstoneScale", "#,###,###.#0", 6853481.140073635, "6,853,481.14", "6.853.481,14"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormatFloatTest, testing::ValuesIn(kFloatCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(FormatFloatTest, UsesTheGivenSeparators)
{
    const FloatCase &c = GetParam();
    EXPECT_EQ(FormatFloat(c.pattern, c.value, {".", ","}), c.english);
    EXPECT_EQ(FormatFloat(c.pattern, c.value, {",", "."}), c.german);
}

struct GroupingCase {
    const char *name;
    const char *grouping;
    double value;
    const char *text;
};

class FormatFloatGroupingTest : public testing::TestWithParam<GroupingCase> {};

// Sizes apply from the right: "\3\2" makes the first group three digits and every later one two,
// as in 61,78,217. "\3\x7f" splits off three digits once and no more. An empty string means no
// grouping at all.
const GroupingCase kGroupingCases[] = {
    {"IndianLakhs", "\3\2", 6178217.8, "61,78,217.80"},
    {"IndianCrore", "\3\2", 1e7, "1,00,00,000.00"},
    {"IndianThousand", "\3\2", 1234, "1,234.00"},
    {"IndianBelowThousand", "\3\2", 999, "999.00"},
    {"IndianNegative", "\3\2", -123456.5, "-1,23,456.50"},
    {"ThreesOnce", "\3\x7f", 1234567, "1234,567.00"},
    {"NoGrouping", "", 1234567, "1234567.00"},
    {"Fours", "\4", 123456789, "1,2345,6789.00"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormatFloatGroupingTest, testing::ValuesIn(kGroupingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(FormatFloatGroupingTest, GroupsAsTheLocaleDoes)
{
    const GroupingCase &c = GetParam();
    // The picture's own commas do not set the group sizes; c.grouping does, as the Indian cases
    // show.
    EXPECT_EQ(FormatFloat("#,###,###.#0", c.value, {".", ",", c.grouping}), c.text);
}

// The C library's own grouping, where the locale is installed.
TEST(FormatSettings, FromUserLocaleReadsTheGrouping)
{
    // Skipped where the locale is missing. The locale is put back to "C" before any expectation,
    // and the last check expects "\3" under it.
    if (!std::setlocale(LC_NUMERIC, "en_IN.UTF-8"))
        GTEST_SKIP() << "the en_IN.UTF-8 locale is not installed";
    const FormatSettings india = FormatSettings::FromUserLocale();
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(india.Grouping, "\3\2");
    EXPECT_EQ(FormatFloat("#,###,###.#0", 6178217.8, india), "61,78,217.80");
    EXPECT_EQ(FormatSettings::FromUserLocale().Grouping, "\3");
}

TEST(FormatFloat, MultiByteSeparators)
{
    const FormatSettings french{",", "\u202f"};
    EXPECT_EQ(FormatFloat("#,###,###.#0", 1234567.891, french), "1\u202f234\u202f567,89");
}

TEST(FormatFloat, NotANumberAndInfinity)
{
    const FormatSettings settings;
    EXPECT_EQ(FormatFloat("#,###.#0", std::numeric_limits<double>::quiet_NaN(), settings), "NAN");
    EXPECT_EQ(FormatFloat("#,###.#0", HUGE_VAL, settings), "INF");
    EXPECT_EQ(FormatFloat("#,###.#0", -HUGE_VAL, settings), "-INF");
}

TEST(FormatFloat, RejectsPicturesItDoesNotKnow)
{
    // Text after the picture is not formatted; it makes FormatFloat throw std::invalid_argument.
    EXPECT_THROW(FormatFloat("#,###.#0 KWIPS", 1.0, {}), std::invalid_argument);
}

TEST(FormatInteger, RightAlignsInTheGivenWidth)
{
    // A width is a minimum: 255 overflows "%2d" without being cut. "-" aligns left, "%%" is a
    // literal percent, and a non-integer conversion such as %s throws.
    EXPECT_EQ(FormatInteger("P%2d", 6), "P 6");
    EXPECT_EQ(FormatInteger("P%2d", 15), "P15");
    EXPECT_EQ(FormatInteger("P%2d", 255), "P255");
    EXPECT_EQ(FormatInteger("%-3d|%d%%", 7), "7  |7%");
    EXPECT_THROW(FormatInteger("%s", 1), std::invalid_argument);
}

} // namespace
