#include "sustained/SustainedSum.h"

#include <gtest/gtest.h>

using namespace cpugauge;

namespace {

using R = SustainedReason;

constexpr std::uint64_t kAnswer = 0x1234;

// A slice of a run on the clock: the i-th tenth of a second, a few milliseconds late.
SustainedSlice slice(int i, double kwips, std::vector<R> reasons = {})
{
    SustainedSlice made;
    made.startSeconds = i * 0.1 + 0.002;
    made.seconds = 0.1;
    made.kwips = kwips;
    made.runs = 8;
    made.answer = kAnswer;
    made.reasons = std::move(reasons);
    made.conditions.elapsedMs = 100;
    made.conditions.cpuBefore = made.conditions.cpuAfter = 0;
    return made;
}

} // namespace

// Two processors that ran together: each time slice is the sum of theirs, for as long as both
// have one; the reasons are counted in every processor's slices.
TEST(SustainedSum, AddsTheProcessorsSlicePerSlice)
{
    std::vector<SustainedSlice> first{slice(0, 1000, {R::OtherProgram}), slice(1, 1000),
                                      slice(2, 900, {R::ClockFall})};
    std::vector<SustainedSlice> second{slice(0, 800, {R::OtherProgram}), slice(1, 700),
                                       slice(2, 400, {R::Quota, R::ClockFall}), slice(3, 650)};
    first[1].startSeconds = 0.101;
    second[1].startSeconds = 0.104;
    second[1].seconds = 0.099;
    first[2].quota = CgroupThrottling{1, 2000};
    second[2].quota = CgroupThrottling{1, 5000};
    second[2].clockBelowTopPercent = 30;
    first[2].clockBelowTopPercent = 12;
    first[2].conditions.temperatureC = 70;
    second[2].conditions.temperatureC = 81;

    const SustainedResult result = SumOfRuns({2, 5}, {first, second});
    EXPECT_EQ(result.processors, 2);
    ASSERT_EQ(result.slices.size(), 3u) << "the second processor's fourth slice has no partner";
    const double sums[] = {1800, 1700, 1300};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.slices[i].kwips, sums[i]) << i;
        EXPECT_EQ(result.slices[i].runs, 16) << i;
    }
    // From the first start to the last end.
    EXPECT_DOUBLE_EQ(result.slices[1].startSeconds, 0.101);
    EXPECT_DOUBLE_EQ(result.slices[1].seconds, 0.203 - 0.101);
    EXPECT_DOUBLE_EQ(result.seconds, 0.302);
    // Both processors read the one cgroup's counters: its stops are not counted twice.
    ASSERT_TRUE(result.slices[2].quota);
    EXPECT_EQ(result.slices[2].quota->throttledUs, 5000u);
    EXPECT_EQ(result.slices[2].clockBelowTopPercent, 30);
    EXPECT_EQ(result.slices[2].conditions.temperatureC, 81);
    EXPECT_FALSE(result.slices[2].conditions.cpuBefore);
    EXPECT_EQ(result.slices[2].reasons, (std::vector<R>{R::Quota, R::ClockFall}));
    EXPECT_TRUE(result.slices[1].reasons.empty());

    EXPECT_EQ(result.summary.peakKwips, 1800);
    EXPECT_EQ(result.summary.sustainedKwips, 1500);
    EXPECT_EQ(result.summary.firstFallSeconds, first[2].startSeconds);
    EXPECT_EQ(result.summary.reasonSlices,
              (std::map<R, int>{{R::Quota, 1}, {R::ClockFall, 2}, {R::OtherProgram, 2}}));
    EXPECT_FALSE(result.answer.wrong) << result.answer.detail;
    EXPECT_EQ(result.answer.samples.size(), 6u);
}

// Every slice of every processor computes the same: one that does not is named by its processor.
TEST(SustainedSum, NamesTheProcessorThatComputedAnotherAnswer)
{
    std::vector<SustainedSlice> first{slice(0, 1000), slice(1, 1000)};
    std::vector<SustainedSlice> second{slice(0, 1000), slice(1, 1000)};
    second[1].answer = 0x99;
    const SustainedResult result = SumOfRuns({0, 3}, {first, second});
    EXPECT_TRUE(result.answer.wrong);
    EXPECT_NE(result.answer.detail.find("processor 3, slice 2 of 2 computed 0000000000000099"),
              std::string::npos)
        << result.answer.detail;
}

TEST(SustainedSum, OneRunIsItself)
{
    const std::vector<SustainedSlice> run{slice(0, 1000, {R::Steal}), slice(1, 500)};
    const SustainedResult result = SumOfRuns({1}, {run});
    EXPECT_EQ(result.processors, 1);
    ASSERT_EQ(result.slices.size(), 2u);
    EXPECT_EQ(result.slices[1].kwips, 500);
    EXPECT_EQ(result.slices[0].reasons, std::vector<R>{R::Steal});
    EXPECT_EQ(result.summary.reasonSlices, (std::map<R, int>{{R::Steal, 1}}));
    EXPECT_EQ(result.summary.firstFallSeconds, run[1].startSeconds);
}
