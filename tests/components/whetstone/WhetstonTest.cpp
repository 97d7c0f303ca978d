/*
 * Tests for TWHETSTONE. Whetstones runs the benchmark modules between two readings of a tick
 * source and returns 80000 over the elapsed seconds, with ticks counted in milliseconds. Results
 * and working values live in shared Whetston variables, which the tests set and read directly. A
 * stub clock fixes the elapsed time, and the module tests call the static modules after SetCounts
 * to compare them with plain loops.
 */
#include "whetstone/Whetston.h"
#include "base/EZeroDivide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using cpugauge::TWHETSTONE;
namespace W = cpugauge::Whetston;

namespace {

// A clock that returns the given readings in turn.
TWHETSTONE::TickSource readings(std::vector<double> ticks)
{
    // Hands out the readings in turn and wraps around; a single reading makes the start and end
    // equal.
    return [ticks = std::move(ticks), next = std::size_t{0}]() mutable {
        return ticks.at(next++ % ticks.size());
    };
}

TEST(Whetstone, RateIsEightyThousandOverElapsedSeconds)
{
    TWHETSTONE whetstone;
    // 801000 - 1000 = 800000 ms = 800 s, and 80000 / 800 = 100.
    whetstone.SetTickSource(readings({1000.0, 801000.0}));
    EXPECT_DOUBLE_EQ(whetstone.Whetstones(), 100.0);
    // A run leaves Passes at 80 and Loop at 10.
    EXPECT_EQ(W::Passes, 80);
    EXPECT_EQ(W::Loop, 10);
    // 12.5 ms is 0.0125 s, giving 6400000.
    whetstone.SetTickSource(readings({0.0, 12.5}));
    EXPECT_DOUBLE_EQ(whetstone.Whetstones(), 80000 / 0.0125);
}

TEST(Whetstone, NoElapsedTimeIsADivisionByZeroAndKeepsTheLastResult)
{
    TWHETSTONE whetstone;
    whetstone.SetTickSource(readings({0.0, 800000.0}));
    ASSERT_DOUBLE_EQ(whetstone.Whetstones(), 100.0);
    // With one reading the elapsed time is 0, so the run throws EZeroDivide.
    whetstone.SetTickSource(readings({42.0}));
    try {
        whetstone.Whetstones();
        FAIL() << "no error";
    } catch (const cpugauge::EZeroDivide &error) {
        EXPECT_EQ(error.Message(), "Flie\u00dfkommadivision durch Null");
        EXPECT_EQ(error.Details(), "the run measured 0 ms: the clock did not advance, it read the "
                                   "same at the start and at the end");
    }
    // The failed run leaves the shared result at the 100 from the run before.
    EXPECT_DOUBLE_EQ(W::WhetResult, 100.0);
}

TEST(Whetstone, NewInstanceResetsTheSharedResult)
{
    TWHETSTONE first;
    first.SetTickSource(readings({0.0, 800000.0}));
    first.Whetstones();
    TWHETSTONE second;
    // Constructing a second instance clears the result the first one left.
    EXPECT_EQ(W::WhetResult, 0.0);
}

TEST(Whetstone, RealClockMeasuresTheRun)
{
    TWHETSTONE whetstone;
    const double kwips = whetstone.Whetstones();
    const double elapsed = W::EndTicks - W::StartTicks;
    ASSERT_GT(elapsed, 0.0);
    // The returned figure comes from the recorded start and end ticks, converted from ms to s.
    EXPECT_DOUBLE_EQ(kwips, 80000 / (elapsed * 0.001));
}

class WhetstoneModules : public testing::Test {
protected:
    void SetUp() override
    {
        W::T = 0.499975;
        W::T1 = 0.50025;
        W::T2 = 2.0;
        W::Loop = 10;
        // SetCounts derives N1 to N11 from Loop; with Loop 10, 12, 14, 345, 210, 32, 899, 616 and
        // 93 become 120 through 930, and N1, N5 and N10 are 0.
        TWHETSTONE::SetCounts();
    }
};

TEST_F(WhetstoneModules, CountsFollowTheLoopMultiplier)
{
    const std::vector<std::int32_t> counts{W::N1, W::N2, W::N3, W::N4,  W::N5, W::N6,
                                           W::N7, W::N8, W::N9, W::N10, W::N11};
    EXPECT_EQ(counts,
              (std::vector<std::int32_t>{0, 120, 140, 3450, 0, 2100, 320, 8990, 6160, 0, 930}));
}

TEST_F(WhetstoneModules, ModulesOneAndTenOnlyAssignTheirStartValues)
{
    // Garbage values that the modules must overwrite.
    W::X1 = W::X2 = W::X3 = W::X4 = 5.0;
    TWHETSTONE::Module1();
    EXPECT_EQ((std::vector<double>{W::X1, W::X2, W::X3, W::X4}),
              (std::vector<double>{1.0, -1.0, -1.0, -1.0}));
    TWHETSTONE::Module10();
    EXPECT_EQ(W::J, 2);
    EXPECT_EQ(W::K, 3);
}

TEST_F(WhetstoneModules, IntegerArithmeticKeepsItsStartValues)
{
    // Module6 must set E1[1] and E1[2] to 6 whatever they held, and leave J, K and L at 1, 2 and
    // 3.
    W::E1[1] = W::E1[2] = 0.0;
    TWHETSTONE::Module6();
    EXPECT_EQ(W::J, 1);
    EXPECT_EQ(W::K, 2);
    EXPECT_EQ(W::L, 3);
    EXPECT_EQ(W::E1[1], 6.0);
    EXPECT_EQ(W::E1[2], 6.0);
}

TEST_F(WhetstoneModules, FloatingPointModulesMatchAPlainComputation)
{
    const double T = 0.499975, T1 = 0.50025, T2 = 2.0;
    double e[5] = {0, 1.0, -1.0, -1.0, -1.0};
    // The plain loops run N2 = 120, N3 = 140 times six, N7 = 320, N8 = 8990 and N11 = 930 times,
    // with the SetUp values of T, T1 and T2.
    for (int i = 0; i < 120; ++i) {
        e[1] = (e[1] + e[2] + e[3] - e[4]) * T;
        e[2] = (e[1] + e[2] - e[3] + e[4]) * T;
        e[3] = (e[1] - e[2] + e[3] + e[4]) * T;
        e[4] = (-e[1] + e[2] + e[3] + e[4]) * T;
    }
    for (int i = 0; i < 140 * 6; ++i) {
        e[1] = (e[1] + e[2] + e[3] - e[4]) * T;
        e[2] = (e[1] + e[2] - e[3] + e[4]) * T;
        e[3] = (e[1] - e[2] + e[3] + e[4]) * T;
        // In this loop only the fourth element is divided by T2 rather than multiplied by T.
        e[4] = (-e[1] + e[2] + e[3] + e[4]) / T2;
    }
    double x = 0.5, y = 0.5;
    for (int i = 0; i < 320; ++i) {
        x = T * std::atan(T2 * std::sin(x) * std::cos(x) / (std::cos(x + y) + std::cos(x - y) - 1));
        y = T * std::atan(T2 * std::sin(y) * std::cos(y) / (std::cos(x + y) + std::cos(x - y) - 1));
    }
    const double trigX = x, trigY = y;
    double z = 1.0;
    for (int i = 0; i < 8990; ++i) {
        const double x1 = T * (1.0 + 1.0);
        const double y1 = T * (x1 + 1.0);
        z = (x1 + y1) / T2;
    }
    double sqrtX = 0.75;
    for (int i = 0; i < 930; ++i)
        sqrtX = std::sqrt(std::exp(std::log(sqrtX) / T1));

    // Module3 carries on from the E1 values that Module2 left, as the plain loops do.
    TWHETSTONE::Module2();
    TWHETSTONE::Module3();
    // Agreement to 1e-12 allows for rounding in a different order of operations.
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(W::E1[i], e[i], 1e-12) << "E1[" << i << "]";
    TWHETSTONE::Module7();
    EXPECT_NEAR(W::X, trigX, 1e-12);
    EXPECT_NEAR(W::Y, trigY, 1e-12);
    TWHETSTONE::Module8();
    EXPECT_NEAR(W::Z, z, 1e-12);
    TWHETSTONE::Module11();
    EXPECT_NEAR(W::X, sqrtX, 1e-12);
}

TEST(Whetstone, ConsecutiveRunsAreIndependent)
{
    TWHETSTONE whetstone;
    auto snapshot = [] {
        return std::vector<double>{W::X1,    W::Y1,        W::X,         W::Y,
                                   W::Z,     W::E1[1],     W::E1[2],     W::E1[3],
                                   W::E1[4], double(W::J), double(W::K), double(W::L)};
    };
    whetstone.SetTickSource(readings({0.0, 10.0}));
    // 10 ms gives 80000 / 0.01 = 8000000, and 20 ms below gives half that.
    EXPECT_DOUBLE_EQ(whetstone.Whetstones(), 8'000'000.0);
    const auto afterFirst = snapshot();
    whetstone.SetTickSource(readings({0.0, 20.0}));
    EXPECT_DOUBLE_EQ(whetstone.Whetstones(), 4'000'000.0);
    // The working values after the second run equal those after the first, so no run depends on
    // what the last one left.
    EXPECT_EQ(snapshot(), afterFirst);
}

} // namespace
