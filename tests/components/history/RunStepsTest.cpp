#include "history/RunSteps.h"
#include "HistoryTestRuns.h"

#include <gtest/gtest.h>

#include <ostream>

namespace cpugauge {
namespace {

using test::MadeRun;

// A whetstone run at `second` whose samples lie about `level`, 1 % either way in a fixed pattern.
StoredRun runAt(std::int64_t second, double level, const std::string &kernel = "6.1.0-17-amd64")
{
    const double offset = static_cast<double>(second * 37 % 21) / 10 - 1;
    const double median = level * (1 + offset / 100);
    return MadeRun(second, {median * 0.999, median, median * 1.001}, {}, "whetstone", kernel);
}

// Twelve runs at 100, twelve 4 % lower from a kernel update on, twelve back at 100 on the same
// kernel; between them runs that are not this machine's clean ones, each of which would make a
// step of its own.
std::vector<StoredRun> stepsWithOthersBetween()
{
    std::vector<StoredRun> runs;
    StoredRun olderWork = runAt(0, 200);
    olderWork.measurementVersion = 0;
    for (std::int64_t i = 0; i < 4; ++i)
        runs.push_back(olderWork);
    for (std::int64_t i = 0; i < 36; ++i) {
        runs.push_back(runAt(100 + i, i >= 12 && i < 24 ? 96 : 100,
                             i < 12 ? "6.1.0-17-amd64" : "6.1.0-18-amd64"));
        if (i % 3 != 0)
            continue;
        StoredRun other = runAt(100 + i, 50);
        other.fingerprint.cpuModel = "106";
        runs.push_back(other);
        StoredRun host = runAt(100 + i, 150);
        host.fingerprint.hypervisor = "";
        runs.push_back(host);
        runs.push_back(MadeRun(100 + i, {70}, {"busy"}));
        StoredRun wrong = runAt(100 + i, 130);
        wrong.answer = "wrong";
        runs.push_back(wrong);
        runs.push_back(runAt(100 + i, 300));
        runs.back().measurement = "speed";
    }
    return runs;
}

TEST(RunStepsTest, FindsTheStepsOfTheLatestMachinesCleanRunsWithTheChangeAtEach)
{
    const auto runs = stepsWithOthersBetween();
    const auto clean = CleanRunsOfLatestMachine(runs, "whetstone");
    ASSERT_EQ(clean.size(), 36u);
    const auto steps = StepsInRuns(clean);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].timeMs, 112'000);
    EXPECT_NEAR(steps[0].changePercent, -4, 1);
    EXPECT_EQ(steps[0].fingerprintChange,
              "the kernel changed from 6.1.0-17-amd64 to 6.1.0-18-amd64");
    EXPECT_EQ(steps[1].timeMs, 124'000);
    EXPECT_NEAR(steps[1].changePercent, 4.2, 1);
    EXPECT_EQ(steps[1].fingerprintChange, "");
    EXPECT_TRUE(CleanRunsOfLatestMachine(runs, "cpu").empty());
}

// The latest run's machine is the one looked at, even when that run is doubtful.
TEST(RunStepsTest, TheLatestRunChoosesTheMachine)
{
    auto runs = stepsWithOthersBetween();
    runs.push_back(MadeRun(200, {70}, {"busy"}));
    runs.back().fingerprint.cpuModel = "106";
    const auto clean = CleanRunsOfLatestMachine(runs, "whetstone");
    ASSERT_EQ(clean.size(), 12u);
    for (const StoredRun *run : clean)
        EXPECT_EQ(run->fingerprint.cpuModel, "106");
}

// The fleet asks about the run it has just taken, kept or not: the clean runs of its machine and
// work are looked at; none where the history holds no runs of them.
TEST(RunStepsTest, TheRunAskedAboutNeedNotBeKept)
{
    const auto runs = stepsWithOthersBetween();
    const StoredRun now = runAt(200, 100, "6.1.0-18-amd64");
    const auto clean = CleanRunsOf(runs, now);
    ASSERT_EQ(clean.size(), 36u);
    const auto steps = StepsInRuns(clean);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].timeMs, 124'000);
    EXPECT_EQ(clean[steps[1].index]->timeMs, 124'000);

    StoredRun other = now;
    other.fingerprint.cpuModel = "107";
    StoredRun laterWork = now;
    laterWork.measurementVersion = 2;
    for (const StoredRun &without : {other, laterWork})
        EXPECT_TRUE(CleanRunsOf(runs, without).empty());
    EXPECT_TRUE(CleanRunsOf({}, now).empty());
}

struct TrendCase {
    const char *name;
    std::vector<std::size_t> steps; // their indexes
    std::size_t runs, referenceBegin;
    std::optional<std::size_t> trend;
};

void PrintTo(const TrendCase &c, std::ostream *out)
{
    *out << c.name;
}

class TrendOfTest : public testing::TestWithParam<TrendCase> {};

TEST_P(TrendOfTest, TakesTheLastStepWhenItIsRecent)
{
    const TrendCase &c = GetParam();
    std::vector<ChangePoint> steps;
    for (const std::size_t index : c.steps)
        steps.push_back({index, -3, 0.99, static_cast<std::int64_t>(index) * 1000, ""});
    const auto trend = TrendOf(steps, c.runs, c.referenceBegin);
    ASSERT_EQ(trend.has_value(), c.trend.has_value());
    if (trend) {
        EXPECT_EQ(trend->index, *c.trend);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrendOfTest,
    testing::Values(
        TrendCase{"no_step", {}, 100, 0, std::nullopt},
        TrendCase{"among_the_last_runs", {10, 80}, 100, 90, 80},
        TrendCase{"the_earliest_of_the_last_runs", {100 - kTrendRuns}, 100, 90, 100 - kTrendRuns},
        TrendCase{"just_before_the_last_runs", {99 - kTrendRuns}, 100, 90, std::nullopt},
        // The runs the latest is held to hold both levels.
        TrendCase{"within_the_reference", {10, 40}, 100, 0, 40},
        // They begin with it: the latest is held to the level after it.
        TrendCase{"where_the_reference_begins", {40}, 100, 40, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace cpugauge
