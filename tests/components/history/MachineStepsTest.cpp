#include "history/MachineSteps.h"
#include "HistoryTestRuns.h"

#include <gtest/gtest.h>

namespace cpugauge {
namespace {

using test::MadeRun;

constexpr std::size_t kOwnRuns = 24;

// The machine's own clean runs: twelve at 6 million, then twelve a fifth slower after a new
// kernel, each scattering by up to half a per cent. Between them, runs that are not its own clean
// runs of this work, each far from both levels: doubtful, a wrong answer, another machine, other
// measured work, another measurement.
std::vector<StoredRun> mixedRuns(bool step)
{
    std::vector<StoredRun> runs;
    std::int64_t second = 0;
    for (std::size_t i = 0; i < kOwnRuns; ++i) {
        const bool after = step && i >= kOwnRuns / 2;
        const double offset = static_cast<double>(i * 37 % 21) / 10 - 1;
        runs.push_back(MadeRun(second++, {(after ? 4.8e6 : 6e6) * (1 + offset / 200)}, {},
                               "whetstone", after ? "6.1.0-18-amd64" : "6.1.0-17-amd64"));
        if (i % 3 != 1)
            continue;
        runs.push_back(MadeRun(second++, {2e6}, {"it had the processor for only 31 % of its run"}));
        runs.push_back(MadeRun(second++, {9e6}));
        runs.back().answer = "wrong";
        runs.push_back(MadeRun(second++, {9e6}));
        runs.back().fingerprint.cpuModel = "106";
        runs.push_back(MadeRun(second++, {9e6}));
        runs.back().fingerprint.hypervisor = "";
        runs.push_back(MadeRun(second++, {2e6}));
        runs.back().measurementVersion = 2;
        runs.push_back(MadeRun(second++, {50}, {}, "speed"));
    }
    return runs;
}

TEST(MachineStepsTest, FindsTheStepInTheMachinesOwnCleanRunsAlone)
{
    const auto runs = mixedRuns(true);
    const auto steps = MachineSteps(runs, runs.front());
    ASSERT_EQ(steps.size(), 1u);
    const ChangePoint &step = steps[0];
    ASSERT_LT(step.index, runs.size());
    // The first run after it, as the whole history holds it.
    const StoredRun &first = runs[step.index];
    EXPECT_EQ(first.fingerprint.kernel, "6.1.0-18-amd64");
    EXPECT_LT(first.value, 5e6);
    EXPECT_TRUE(runs[step.index - 1].Noted() || runs[step.index - 1].value > 5e6);
    EXPECT_EQ(step.timeMs, first.timeMs);
    EXPECT_NEAR(step.changePercent, -20, 1);
    EXPECT_GE(step.confidence, 1 - kStepSignificance);
    EXPECT_EQ(step.fingerprintChange, "the kernel changed from 6.1.0-17-amd64 to 6.1.0-18-amd64");
}

// No step without one in its own runs; none for a machine whose runs these are not, nor for work
// it has no runs of; the run asked about need not be kept yet.
TEST(MachineStepsTest, NoneWhereItsOwnRunsHoldNone)
{
    EXPECT_TRUE(MachineSteps(mixedRuns(false), mixedRuns(false).back()).empty());
    const auto runs = mixedRuns(true);
    StoredRun other = MadeRun(1000, {6e6});
    other.fingerprint.cpuModel = "106";
    EXPECT_TRUE(MachineSteps(runs, other).empty());
    StoredRun laterWork = MadeRun(1000, {6e6});
    laterWork.measurementVersion = 3;
    EXPECT_TRUE(MachineSteps(runs, laterWork).empty());
    EXPECT_EQ(MachineSteps(runs, MadeRun(1000, {4.8e6}, {}, "whetstone", "6.1.0-18-amd64")).size(),
              1u);
    EXPECT_TRUE(MachineSteps({}, MadeRun(1000, {6e6})).empty());
}

} // namespace
} // namespace cpugauge
