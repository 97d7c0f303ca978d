#include "history/ChangePoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <utility>

namespace cpugauge {
namespace {

// Runs at each (count, level) in turn, scattering by up to scatterPercent either way in a fixed
// pattern that never repeats within 21 runs.
std::vector<double> series(const std::vector<std::pair<std::size_t, double>> &stretches,
                           double scatterPercent = 1)
{
    std::vector<double> values;
    for (const auto &[count, level] : stretches)
        for (std::size_t i = 0; i < count; ++i) {
            const double offset = static_cast<double>(values.size() * 37 % 21) / 10 - 1;
            values.push_back(level * (1 + offset * scatterPercent / 100));
        }
    return values;
}

struct Expected {
    std::size_t index;
    double changePercent;
};

struct StepCase {
    const char *name;
    std::vector<double> values;
    std::vector<Expected> steps;
};

void PrintTo(const StepCase &c, std::ostream *out)
{
    *out << c.name;
}

class ChangePointsTest : public testing::TestWithParam<StepCase> {};

TEST_P(ChangePointsTest, FindsTheKnownSteps)
{
    const StepCase &c = GetParam();
    const auto found = FindChangePoints(c.values);
    ASSERT_EQ(found.size(), c.steps.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].index, c.steps[i].index) << "step " << i;
        // The medians of a few runs stray from their level by up to the scatter.
        EXPECT_NEAR(found[i].changePercent, c.steps[i].changePercent, 1) << "step " << i;
        EXPECT_GE(found[i].confidence, 1 - kStepSignificance) << "step " << i;
        EXPECT_LE(found[i].confidence, 1) << "step " << i;
    }
}

constexpr std::size_t kEnough = kMinStepRuns;

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangePointsTest,
    testing::Values(
        // Thirty runs drawn once from a bell of 1.5 % around 100, one of them stray.
        StepCase{"no_step",
                 {97.6, 100.5, 99.0,  103.0, 98.0,  101.3, 99.9,  101.1, 100.7, 98.4,
                  97.9, 101.2, 101.3, 99.7,  99.5,  98.3,  99.3,  94.0,  100.7, 102.4,
                  97.7, 100.5, 100.6, 99.4,  100.4, 101.5, 101.3, 100.5, 99.3,  100.4},
                 {}},
        StepCase{"one_step_up", series({{12, 100}, {12, 103}}), {{12, 3}}},
        StepCase{"one_step_down", series({{12, 100}, {12, 96}}), {{12, -4}}},
        // Each step against its own neighbours: 106 is 2.9 % above 103, not 6 % above 100.
        StepCase{"two_steps_up", series({{12, 100}, {12, 103}, {12, 106}}), {{12, 3}, {24, 2.9}}},
        // No one split of all 36 runs sets two sides clearly apart.
        StepCase{"a_step_undone", series({{12, 100}, {12, 104}, {12, 100}}), {{12, 4}, {24, -3.8}}},
        // At the very end a step is reported once enough runs follow it, not before.
        StepCase{"too_few_runs_after", series({{20, 100}, {kEnough - 1, 110}}), {}},
        StepCase{"enough_runs_after", series({{20, 100}, {kEnough, 110}}), {{20, 10}}},
        StepCase{"too_few_runs_before", series({{kEnough - 1, 90}, {20, 100}}), {}},
        StepCase{"constant", series({{20, 100}}, 0), {}},
        // Certain, but too small to call a change.
        StepCase{"below_the_smallest_change", series({{50, 100}, {50, 100.5}}, 0.01), {}},
        // Too few runs for enough of them on both sides of any step.
        StepCase{"a_handful", {100, 100, 100, 130, 130}, {}}, StepCase{"one_value", {100}, {}},
        StepCase{"none", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Runs that never vary, then do: any step is certain.
TEST(ChangePointsTest, AStepBetweenConstantStretchesIsCertain)
{
    const auto found = FindChangePoints(series({{6, 100}, {6, 110}}, 0));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].confidence, 1);
    EXPECT_NEAR(found[0].changePercent, 10, 1e-9);
}

// Many steps near what the scatter hides, one of them kept at 96 % confidence: a test drawing
// random permutations would keep it or not, and give it another confidence, from call to call.
// The same answer, to the last bit, each time.
TEST(ChangePointsTest, TheSameValuesGiveTheSameSteps)
{
    std::mt19937 random(39);
    const auto uniform = [&] { return (static_cast<double>(random()) + 0.5) / 4294967296.0; };
    std::vector<double> values;
    double level = 100;
    for (int stretch = 0; stretch < 30; ++stretch) {
        level *= 1 + (uniform() - 0.5) * 0.04;
        for (int run = 0; run < 20; ++run) {
            const double bell = std::sqrt(-2 * std::log(uniform())) * std::cos(6.283 * uniform());
            values.push_back(level * (1 + bell / 100));
        }
    }
    const auto first = FindChangePoints(values);
    ASSERT_FALSE(first.empty());
    for (int again = 0; again < 5; ++again) {
        const auto next = FindChangePoints(std::vector<double>(values));
        ASSERT_EQ(next.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(next[i].index, first[i].index);
            EXPECT_EQ(next[i].changePercent, first[i].changePercent);
            EXPECT_EQ(next[i].confidence, first[i].confidence);
        }
    }
}

} // namespace
} // namespace cpugauge
