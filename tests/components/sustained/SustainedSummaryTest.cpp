#include "sustained/SustainedSummary.h"

#include <gtest/gtest.h>

using namespace cpugauge;

namespace {

// Slices of the given figures, each step seconds long, back to back from 0.
std::vector<SustainedSlice> Slices(const std::vector<double> &kwips, double step)
{
    std::vector<SustainedSlice> slices;
    for (std::size_t i = 0; i < kwips.size(); ++i) {
        SustainedSlice slice;
        slice.startSeconds = static_cast<double>(i) * step;
        slice.seconds = step;
        slice.kwips = kwips[i];
        slice.runs = 1;
        slices.push_back(slice);
    }
    return slices;
}

struct SummaryCase {
    const char *name;
    std::vector<double> kwips;
    double step;
    std::optional<double> peak, sustained, firstFall;
};

const SummaryCase kSummaryCases[] = {
    // A faster slice after the first 5 s is no peak: by then a quota or the heat has had its say.
    {"PeakWithinTheFirstFiveSecondsOnly",
     {1000, 1040, 1020, 1010, 1030, 1500, 1000, 990, 1000, 1010},
     1,
     1040,
     1000,
     std::nullopt},
    // The last half of 7 slices is the last 4: the mean of their middle two.
    {"MedianOfTheLastHalf", {1000, 990, 1000, 700, 500, 520, 980}, 1, 1000, 610, 3},
    // 901 is 9.9 % below the peak, 900 exactly 10 %.
    {"FirstFallAtTenPercent", {950, 1000, 950, 901, 900, 700, 700, 700}, 1, 1000, 700, 4},
    {"NeverFalls", {1000, 950, 920, 930, 910, 901, 940, 960}, 1, 1000, 925, std::nullopt},
    // A slow start before the peak is no fall from it.
    {"SlowStartIsNoFall", {700, 850, 1000, 990, 980, 995}, 1, 1000, 990, std::nullopt},
    {"ShorterThanFiveSeconds", {900, 1000, 800}, 0.1, 1000, 900, 0.2},
    {"OneSlice", {800}, 0.1, 800, 800, std::nullopt},
    {"NoSlices", {}, 0.1, std::nullopt, std::nullopt, std::nullopt},
};

class SummaryCases : public testing::TestWithParam<SummaryCase> {};
INSTANTIATE_TEST_SUITE_P(Table, SummaryCases, testing::ValuesIn(kSummaryCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(SummaryCases, PeakSustainedAndFirstFall)
{
    const SummaryCase &c = GetParam();
    const SustainedSummary summary = SustainedSummary::Of(Slices(c.kwips, c.step));
    EXPECT_EQ(summary.peakKwips, c.peak);
    EXPECT_EQ(summary.sustainedKwips, c.sustained);
    ASSERT_EQ(summary.ratio.has_value(), c.peak.has_value());
    if (c.peak) {
        EXPECT_DOUBLE_EQ(*summary.ratio, *c.sustained / *c.peak);
    }
    ASSERT_EQ(summary.firstFallSeconds.has_value(), c.firstFall.has_value());
    if (c.firstFall) {
        EXPECT_DOUBLE_EQ(*summary.firstFallSeconds, *c.firstFall);
    }
}

TEST(SustainedSummary, ReasonsAreCountedInSlices)
{
    auto slices = Slices({1000, 1000, 500, 500}, 0.1);
    slices[1].reasons = {SustainedReason::OtherProgram};
    slices[2].reasons = {SustainedReason::Quota, SustainedReason::OwnShare};
    slices[3].reasons = {SustainedReason::Quota, SustainedReason::Heat, SustainedReason::OwnShare};
    slices[0].conditions.temperatureC = 61;
    slices[3].conditions.temperatureC = 88.5;
    slices[2].quota = CgroupThrottling{1, 50'000};
    slices[3].quota = CgroupThrottling{1, 49'500};
    const SustainedSummary summary = SustainedSummary::Of(slices);
    EXPECT_EQ(summary.reasonSlices,
              (std::map<SustainedReason, int>{{SustainedReason::Quota, 2},
                                              {SustainedReason::Heat, 1},
                                              {SustainedReason::OtherProgram, 1},
                                              {SustainedReason::OwnShare, 2}}));
    EXPECT_EQ(summary.hottestC, 88.5);
    EXPECT_EQ(summary.quotaThrottledMs, 99.5);

    // Nothing told, nothing summed: no sensor is no temperature, no counters no quota time.
    const SustainedSummary quiet = SustainedSummary::Of(Slices({1000, 1000}, 0.1));
    EXPECT_TRUE(quiet.reasonSlices.empty());
    EXPECT_EQ(quiet.hottestC, std::nullopt);
    EXPECT_EQ(quiet.quotaThrottledMs, std::nullopt);
}

} // namespace
