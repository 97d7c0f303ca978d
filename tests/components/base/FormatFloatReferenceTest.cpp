/*
 * Cross-checks FormatFloat against reference, a formatter that reaches the same result by string
 * work on printf output. edgeValues holds rounding boundaries, powers of ten and their neighbours,
 * extremes and their negations. generatedValues adds random magnitudes, decimal halves and raw bit
 * patterns. Both lists run under five separator settings. A table of anchors ties reference itself
 * to hand-worked texts.
 */
#include "base/Format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using cpugauge::FormatFloat;
using cpugauge::FormatSettings;

// The reference takes its own road to the same definition: printf's "%.14e" gives the 15
// significant digits, the rounding to two decimals is done on a fixed-point digit string, and the
// grouping is added last. Only "#,###.#0"-like pictures (two required decimals, no required
// integer digit) are covered.
std::string reference(double value, const FormatSettings &settings)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    char text[64];
    // The magnitude alone is printed, so the digit string has no sign; the minus is put back at
    // the very end.
    std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
    // "d.dddddddddddddde+XX": the test program never changes the C locale.
    const char *e = std::strchr(text, 'e');
    // Keeps the text before 'e', then drops the point. For 1234.565 the text
    // "1.23456500000000e+03" gives significand "123456500000000" and exponent 3.
    std::string significand(text, static_cast<std::size_t>(e - text));
    significand.erase(1, 1);
    const long exponent = std::strtol(e + 1, nullptr, 10);

    // The value as integer digits and fraction digits, with at least three fraction digits.
    std::string integer;
    std::string fraction;
    // The first exponent + 1 digits are the integer part: exponent 3 splits "1234" from
    // "56500000000000". For 1e20 the split passes the end, so zeros are appended and the fraction
    // stays empty.
    if (exponent >= 0) {
        const auto split = static_cast<std::size_t>(exponent) + 1;
        if (split >= significand.size()) {
            integer = significand + std::string(split - significand.size(), '0');
        } else {
            integer = significand.substr(0, split);
            fraction = significand.substr(split);
        }
    } else {
        // For 0.005, exponent -3 puts two zeros before the digits, giving fraction
        // "00500000000000000".
        integer = "0";
        fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + significand;
    }
    // Ensures fraction[2] exists for values such as 1e20 whose fraction is empty.
    fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');

    // Half away from zero: on the magnitude, a third decimal of 5 or more carries upward.
    std::string kept = integer + fraction.substr(0, 2);
    // Only the third decimal decides, since the digits are already rounded to 15 places. 2.675
    // prints as "2.67500000000000" and so rounds to 2.68, though the double lies below 2.675.
    if (fraction[2] >= '5') {
        std::size_t i = kept.size();
        // Carries through trailing nines; if every digit was 9, a leading 1 is added. For 999.995,
        // "99999" becomes "100000", which splits into wholes "1000" and cents "00".
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    std::string wholes = kept.substr(0, kept.size() - 2);
    const std::string cents = kept.substr(kept.size() - 2);
    // All-zero integer digits are dropped entirely, so values under one show no integer digit, as
    // in ".25".
    wholes.erase(0, wholes.find_first_not_of('0'));
    if (wholes.find_first_not_of('0') == std::string::npos)
        wholes.clear();

    std::string grouped;
    // A separator goes before each digit with a multiple of three digits after it; "1234567" gets
    // one before indexes 1 and 4.
    for (std::size_t i = 0; i < wholes.size(); ++i) {
        if (i > 0 && (wholes.size() - i) % 3 == 0)
            grouped += settings.ThousandSeparator;
        grouped += wholes[i];
    }
    // A value that rounds to zero loses its minus, so -0.004 and -0.0 give ".00".
    const bool zero = wholes.empty() && cents == "00";
    return (value < 0 && !zero ? "-" : "") + grouped + settings.DecimalSeparator + cents;
}

std::vector<double> edgeValues()
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.001,
                                  0.004,
                                  0.005,
                                  0.0049999999999999,
                                  0.015,
                                  0.125,
                                  0.5,
                                  1.005,
                                  1.015,
                                  2.675,
                                  1234.565,
                                  1234567.891,
                                  1e-300,
                                  999.995,
                                  999.994999999999,
                                  999999.995,
                                  0.995,
                                  0.99499999999999,
                                  655.35,
                                  9007199254740993.0,
                                  123456789012345.675,
                                  4503599627370495.5,
                                  DBL_MAX,
                                  DBL_MIN,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity()};
    for (int power = -20; power <= 22; ++power) {
        const double p = std::pow(10.0, power);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p)});
    }
    for (double mark : {1.0, 1000.0, 1e6, 1e9}) {
        values.insert(values.end(), {mark - 0.005, mark - 0.0051, mark - 0.0049, mark - 1e-9,
                                     std::nextafter(mark, 0.0)});
    }
    // The size is taken first so that the negated copies appended below are not negated again.
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < n; ++i)
        values.push_back(-values[i]);
    return values;
}

std::vector<double> generatedValues()
{
    // Fixed seed: every run sees the same values, so a failure can be repeated.
    std::mt19937_64 random(20260415);
    std::uniform_real_distribution<double> significand(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-5, 18);
    std::uniform_int_distribution<long long> thousandths(0, 99'999'999'999);
    std::bernoulli_distribution negative(0.3);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        const double sign = negative(random) ? -1.0 : 1.0;
        values.push_back(sign * significand(random) * std::pow(10.0, exponent(random)));
        // A decimal half at the rounding point: x.xx5, rarely exact in binary.
        values.push_back(sign * static_cast<double>(thousandths(random) / 10 * 10 + 5) / 1000.0);
        std::uint64_t bits = random();
        double any;
        // Reinterprets random bits as a double, so NaNs, infinities, subnormals and extreme
        // magnitudes all occur.
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    return values;
}

struct Case {
    const char *name;
    const char *picture;
    FormatSettings settings;
    friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }
};

class FormatFloatReference : public testing::TestWithParam<Case> {
protected:
    void expectAgreement(const std::vector<double> &values) const
    {
        const Case &c = GetParam();
        int mismatches = 0;
        for (double value : values) {
            const std::string expected = reference(value, c.settings);
            const std::string actual = FormatFloat(c.picture, value, c.settings);
            // Every mismatch is counted, but only the first ten are described, so the final
            // expectation still fails on any of them.
            if (actual != expected && ++mismatches <= 10)
                ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << " ("
                              << std::setprecision(17) << value << "): FormatFloat gave \""
                              << actual << "\", the reference \"" << expected << '"';
        }
        EXPECT_EQ(mismatches, 0) << "of " << values.size() << " values";
    }
};

TEST_P(FormatFloatReference, AgreesOnEdgeValues)
{
    expectAgreement(edgeValues());
}

TEST_P(FormatFloatReference, AgreesOnGeneratedValues)
{
    expectAgreement(generatedValues());
}

// All pictures have two required decimals and no required integer digit, the only form reference
// covers.
INSTANTIATE_TEST_SUITE_P(
    Pictures, FormatFloatReference,
    testing::Values(Case{"Short_PointComma", "#,###.#0", {".", ","}},
                    Case{"Long_PointComma", "#,###,###.#0", {".", ","}},
                    Case{"Short_German", "#,###.#0", {",", "."}},
                    Case{"Long_German", "#,###,###.#0", {",", "."}},
                    Case{"Long_NarrowNoBreakSpace", "#,###,###.#0", {",", "\u202f"}}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The reference itself, held to texts worked out by hand. FormatFloat meets these values through
// the agreement above (each is an edge value), so the anchors check the reference alone.
struct Anchor {
    const char *name;
    double value;
    const char *text;
    friend void PrintTo(const Anchor &a, std::ostream *out) { *out << a.text; }
};

class ReferenceAnchor : public testing::TestWithParam<Anchor> {};

TEST_P(ReferenceAnchor, GivesTheHandWorkedText)
{
    const FormatSettings settings{".", ","};
    EXPECT_EQ(reference(GetParam().value, settings), GetParam().text);
}

// 9007199254740993 is stored as 9007199254740992, and 15 significant digits make the last digits
// read as 990.
INSTANTIATE_TEST_SUITE_P(
    Values, ReferenceAnchor,
    testing::Values(Anchor{"Zero", 0.0, ".00"}, Anchor{"NegativeRoundsToZero", -0.004, ".00"},
                    Anchor{"NegativeHalfCent", -0.005, "-.01"}, Anchor{"ExactEighth", 0.125, ".13"},
                    Anchor{"BinaryBelowHalf", 1.005, "1.01"},
                    Anchor{"BinaryBelowHalf2", 2.675, "2.68"}, Anchor{"UpToOne", 0.995, "1.00"},
                    Anchor{"UpToThousand", 999.995, "1,000.00"},
                    Anchor{"Millions", 1234567.891, "1,234,567.89"},
                    Anchor{"TenToThe15", 1e15, "1,000,000,000,000,000.00"},
                    Anchor{"BeyondFifteenDigits", 9007199254740993.0, "9,007,199,254,740,990.00"},
                    Anchor{"TinyNegative", -1e-300, ".00"}),
    [](const testing::TestParamInfo<Anchor> &info) { return std::string(info.param.name); });

} // namespace
