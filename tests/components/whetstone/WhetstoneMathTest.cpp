#include "whetstone/WhetstoneMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace M = cpugauge::WhetstoneMath;

namespace {

// The error of result against the exact value, in units in the last place of a double there.
double ulpsOff(double result, long double exact)
{
    const double rounded = static_cast<double>(exact);
    const double ulp = std::nextafter(std::fabs(rounded), HUGE_VAL) - std::fabs(rounded);
    return static_cast<double>(std::fabs(result - exact) / ulp);
}

struct SweepCase {
    const char *name;
    double (*function)(double);
    long double (*reference)(long double);
    double from;
    double to;
    bool logarithmic; // steps by ratio instead of difference
    double ulps;      // the largest error allowed
};

long double sinL(long double x)
{
    return std::sin(x);
}
long double cosL(long double x)
{
    return std::cos(x);
}
long double atanL(long double x)
{
    return std::atan(x);
}
long double expL(long double x)
{
    return std::exp(x);
}
long double logL(long double x)
{
    return std::log(x);
}

// Atan adds its two parts, each rounded, so it may stray a little further than the others.
const SweepCase kSweepCases[] = {
    {"SinAroundZero", M::Sin, sinL, -7.0, 7.0, false, 1.0},
    {"CosAroundZero", M::Cos, cosL, -7.0, 7.0, false, 1.0},
    {"AtanUpToOne", M::Atan, atanL, -1.0, 1.0, false, 2.0},
    {"AtanSmall", M::Atan, atanL, 1e-300, 1.0, true, 2.0},
    {"AtanLarge", M::Atan, atanL, 1.0, 1e300, true, 2.0},
    {"ExpWhetstoneRange", M::Exp, expL, -2.0, 2.0, false, 1.0},
    {"ExpWholeRange", M::Exp, expL, -707.0, 708.0, false, 1.0},
    {"LogAroundOne", M::Log, logL, 0.25, 4.0, false, 1.0},
    {"LogWholeRange", M::Log, logL, 1e-307, 1e307, true, 1.0},
};

class WhetstoneMathSweep : public testing::TestWithParam<SweepCase> {};

INSTANTIATE_TEST_SUITE_P(Functions, WhetstoneMathSweep, testing::ValuesIn(kSweepCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Against the long double functions, which carry 11 more bits on x86 (and are the C library's
// own even where the double ones are replaced). Close to a zero of sine or cosine the x87's own
// reduction is not that exact, so those points are left to the known values below.
TEST_P(WhetstoneMathSweep, StaysWithinItsUnitsInTheLastPlace)
{
    const SweepCase &c = GetParam();
    constexpr int kSteps = 100'000;
    double worst = 0;
    double worstAt = 0;
    for (int i = 0; i <= kSteps; ++i) {
        const double x = c.logarithmic ? c.from * std::pow(c.to / c.from, double(i) / kSteps)
                                       : c.from + (c.to - c.from) * i / kSteps;
        const long double exact = c.reference(x);
        if (std::fabs(exact) < 1e-3L)
            continue;
        const double error = ulpsOff(c.function(x), exact);
        if (error > worst) {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LE(worst, c.ulps) << "at x = " << worstAt;
}

// Correctly rounded values, worked out with 400-bit arithmetic, including arguments next to a
// zero of sine or cosine and far from zero, where a short pi would show.
struct KnownCase {
    const char *name;
    double (*function)(double);
    double x;
    double exact;
};

const KnownCase kKnownCases[] = {
    {"SinNearPi", M::Sin, 0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53},
    {"SinNearTwoPi", M::Sin, 0x1.921ff2e48e8a7p+2, 0x1.ed025dc710842p-17},
    {"SinNearMinusTwoPi", M::Sin, -0x1.921ff2e48e8a7p+2, -0x1.ed025dc710842p-17},
    {"SinOfHalf", M::Sin, 0x1.0000000000000p-1, 0x1.eaee8744b05f0p-2},
    {"SinOfAHundred", M::Sin, 0x1.9000000000000p+6, -0x1.03425b78c4db8p-1},
    {"SinFarOut", M::Sin, 0x1.9bfd8c6f42a05p+18, 0x1.ac2c5e3a368b8p-16},
    {"SinOfAMillion", M::Sin, 0x1.e848000000000p+19, -0x1.6664b2568d867p-2},
    {"CosNearHalfPi", M::Cos, 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54},
    {"CosNearMinusHalfPi", M::Cos, -0x1.921ff2e48e8a8p+0, -0x1.ed025dc7d7f0cp-19},
    {"CosOfHalf", M::Cos, 0x1.0000000000000p-1, 0x1.c1528065b7d50p-1},
    {"CosFarOut", M::Cos, 0x1.6695889d09d64p+19, 0x1.59c3d63196018p-12},
    {"CosOfTenThousand", M::Cos, 0x1.3880000000000p+13, -0x1.e780e88ec4409p-1},
    {"AtanOfHalf", M::Atan, 0x1.0000000000000p-1, 0x1.dac670561bb4fp-2},
    {"AtanOfTwo", M::Atan, 0x1.0000000000000p+1, 0x1.1b6e192ebbe44p+0},
    {"AtanOfMinusThree", M::Atan, -0x1.8000000000000p+1, -0x1.3fc176b7a8560p+0},
    {"AtanOfAMillion", M::Atan, 0x1.e848000000000p+19, 0x1.921fa47d4b30dp+0},
    {"ExpOfOne", M::Exp, 0x1.0000000000000p+0, 0x1.5bf0a8b145769p+1},
    {"ExpOfMinusHalf", M::Exp, -0x1.0000000000000p-1, 0x1.368b2fc6f960ap-1},
    {"ExpOfSevenHundred", M::Exp, 0x1.5e00000000000p+9, 0x1.d945df4f8ec8ep+1009},
    {"ExpOfMinusSevenHundred", M::Exp, -0x1.5e00000000000p+9, 0x1.14f2b0fb9307fp-1010},
    {"LogOfTwo", M::Log, 0x1.0000000000000p+1, 0x1.62e42fefa39efp-1},
    {"LogOfThreeQuarters", M::Log, 0x1.8000000000000p-1, -0x1.269621134db92p-2},
    {"LogNearOne", M::Log, 0x1.000001ad7f29bp+0, 0x1.ad7f2847b6492p-24},
    {"LogOfATiny", M::Log, 0x1.56e1fc2f8f359p-997, -0x1.5963447f87fb5p+9},
    {"LogOfAHuge", M::Log, 0x1.7e43c8800759cp+996, 0x1.5963447f87fb5p+9},
};

class WhetstoneMathKnown : public testing::TestWithParam<KnownCase> {};

INSTANTIATE_TEST_SUITE_P(Values, WhetstoneMathKnown, testing::ValuesIn(kKnownCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(WhetstoneMathKnown, IsTheExactValueOrItsNeighbour)
{
    const KnownCase &c = GetParam();
    // Measured through a double parameter, so an x87 register's extra bits are rounded away.
    EXPECT_LE(ulpsOff(c.function(c.x), c.exact), 1.0)
        << std::hexfloat << c.function(c.x) << " instead of " << c.exact;
}

TEST(WhetstoneMath, EdgesOfTheDomain)
{
    EXPECT_EQ(M::Sin(0.0), 0.0);
    EXPECT_TRUE(std::signbit(M::Sin(-0.0)));
    EXPECT_EQ(M::Cos(0.0), 1.0);
    EXPECT_EQ(M::Atan(0.0), 0.0);
    EXPECT_TRUE(std::signbit(M::Atan(-0.0)));
    EXPECT_EQ(M::Atan(HUGE_VAL), 0x1.921fb54442d18p+0);
    EXPECT_EQ(M::Atan(-HUGE_VAL), -0x1.921fb54442d18p+0);
    EXPECT_EQ(M::Exp(0.0), 1.0);
    EXPECT_EQ(M::Exp(-HUGE_VAL), 0.0);
    EXPECT_EQ(M::Exp(710.0), HUGE_VAL);
    EXPECT_EQ(M::Log(1.0), 0.0);
    EXPECT_EQ(M::Log(0.0), -HUGE_VAL);
    EXPECT_EQ(M::Log(HUGE_VAL), HUGE_VAL);
    EXPECT_EQ(M::Sqrt(2.0), 0x1.6a09e667f3bcdp+0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto function : {M::Sin, M::Cos, M::Atan, M::Exp, M::Log, M::Sqrt})
        EXPECT_TRUE(std::isnan(function(nan)));
    EXPECT_TRUE(std::isnan(M::Log(-1.0)));
    EXPECT_TRUE(std::isnan(M::Sin(HUGE_VAL)));
}

} // namespace
