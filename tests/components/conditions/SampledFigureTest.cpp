#include "conditions/SampledFigure.h"
#include "conditions/ConditionsLine.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cpugauge;

namespace {

// A sample of 4 ms that had the processor for ownPercent of its run time.
Conditions Sample(double ownPercent)
{
    Conditions sample;
    sample.elapsedMs = 4;
    sample.cpuBefore = sample.cpuAfter = 1;
    sample.ownCpuPercent = ownPercent;
    sample.runQueueWaitPercent = 100 - ownPercent;
    return sample;
}

constexpr double kQuiet = 100, kDisturbed = 50;

// The whole of a run of 60 ms in which the figure's samples ran: what only it can tell.
Conditions Whole(double ownPercent = 70)
{
    Conditions whole = Sample(ownPercent);
    whole.elapsedMs = 60;
    whole.otherCpuPercent = 80;
    whole.otherRunnable = 2;
    whole.hypervisor = HypervisorInfo{true, "KVMKVMKVM"};
    return whole;
}

// The fastest of nine samples, as the speed plug-in keeps it.
struct KeptCase {
    const char *name;
    std::vector<double> ownPercents;
    std::size_t kept;
    std::function<void(Conditions &)> changeWhole;
    std::vector<std::string> notes;
    int othersDisturbed;
};

const KeptCase kKeptCases[] = {
    {"KeptQuietOthersDisturbed",
     {kDisturbed, kDisturbed, kQuiet, kDisturbed, kQuiet, kDisturbed, kDisturbed, kDisturbed,
      kDisturbed},
     2,
     [](Conditions &) {},
     {},
     7},
    {"KeptDisturbed",
     {kDisturbed, 70, kQuiet, kDisturbed, kDisturbed, kDisturbed, kDisturbed, kDisturbed,
      kDisturbed},
     1,
     [](Conditions &) {},
     {"it had the processor for only 70 % of its run time"},
     7},
    {"AllQuiet", std::vector<double>(9, kQuiet), 8, [](Conditions &) {}, {}, 0},
    // Heat counted over the whole call alone cannot be cleared for the kept sample.
    {"ThrottledDuringTheCall",
     std::vector<double>(9, kQuiet),
     0,
     [](Conditions &whole) { whole.throttleEvents = 2; },
     {"the processor was slowed down for heat 2 times"},
     0},
};

class KeptSampleConditions : public testing::TestWithParam<KeptCase> {};
INSTANTIATE_TEST_SUITE_P(Table, KeptSampleConditions, testing::ValuesIn(kKeptCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(KeptSampleConditions, TheKeptSampleIsJudgedTheOthersShown)
{
    const KeptCase &c = GetParam();
    std::vector<Conditions> samples;
    for (const double own : c.ownPercents)
        samples.push_back(Sample(own));
    Conditions whole = Whole();
    c.changeWhole(whole);
    const SampledFigure figure = SampledFigure::Of(whole, samples, {c.kept});
    EXPECT_EQ(figure.conditions.Notes(), c.notes);
    EXPECT_EQ(figure.others.count, 8);
    EXPECT_EQ(figure.others.disturbed, c.othersDisturbed);
    // The sample's own readings, the whole's for what a sample cannot tell.
    EXPECT_EQ(figure.conditions.elapsedMs, 4);
    EXPECT_EQ(figure.conditions.otherCpuPercent, 80);
    EXPECT_TRUE(figure.conditions.hypervisor);
}

// A sample read by its times alone: its share, and no wait of the whole run beside it.
TEST(SampledFigureConditions, TheSampleShareComesWhole)
{
    Conditions sample = Sample(kQuiet);
    sample.runQueueWaitPercent.reset();
    const SampledFigure figure = SampledFigure::Of(Whole(), {sample}, {0});
    EXPECT_EQ(figure.conditions.ownCpuPercent, kQuiet);
    EXPECT_FALSE(figure.conditions.runQueueWaitPercent);
}

// A plug-in that does not tell its samples apart: the whole call is what there is to judge.
TEST(SampledFigureConditions, WithoutTheSamplesTheWholeIsJudged)
{
    const std::vector<Conditions> nine(9, Sample(kQuiet));
    for (const std::vector<std::size_t> &making :
         {std::vector<std::size_t>{}, std::vector<std::size_t>{9}}) {
        const SampledFigure figure = SampledFigure::Of(Whole(), nine, making);
        EXPECT_EQ(figure.conditions.Notes(),
                  std::vector<std::string>{"it had the processor for only 70 % of its run time"});
        EXPECT_EQ(figure.others.count, 0);
    }
}

// Medians of samples, a disturbed one slower than the rest as disturbance makes it.
struct MedianCase {
    const char *name;
    std::vector<double> values;
    std::vector<double> ownPercents;
    std::vector<std::size_t> making;
    bool doubtful;
};

const MedianCase kMedianCases[] = {
    // Fewer than half disturbed: they sink below the median, which is an undisturbed sample's.
    {"TwoOfFiveDisturbed",
     {100, 60, 101, 55, 99},
     {kQuiet, kDisturbed, kQuiet, kDisturbed, kQuiet},
     {4},
     false},
    {"ThreeOfFiveDisturbed",
     {100, 60, 58, 55, 99},
     {kQuiet, kDisturbed, kDisturbed, kDisturbed, kQuiet},
     {1},
     true},
    // A disturbance that did not slow its sample still makes the median its value.
    {"DisturbedButNotSlowedInTheMiddle",
     {100, 101, 102, 103, 104},
     {kQuiet, kQuiet, kDisturbed, kQuiet, kQuiet},
     {2},
     true},
    {"EvenCountOneOfTheMiddleTwoDisturbed",
     {100, 98, 60, 99},
     {kQuiet, kQuiet, kDisturbed, kDisturbed},
     {1, 3},
     true},
    {"EvenCountMiddleTwoQuiet",
     {100, 98, 60, 99},
     {kQuiet, kQuiet, kDisturbed, kQuiet},
     {1, 3},
     false},
    // The same value read undisturbed elsewhere: the figure is that sample's as well.
    {"TieWithAnUndisturbedSample",
     {57, 57, 57, 58, 56},
     {kDisturbed, kDisturbed, kQuiet, kQuiet, kQuiet},
     {2},
     false},
    {"OneSample", {100}, {kDisturbed}, {0}, true},
};

class MedianSampleConditions : public testing::TestWithParam<MedianCase> {};
INSTANTIATE_TEST_SUITE_P(Table, MedianSampleConditions, testing::ValuesIn(kMedianCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(MedianSampleConditions, TheSamplesInTheMiddleAreJudged)
{
    const MedianCase &c = GetParam();
    std::vector<Conditions> samples;
    for (const double own : c.ownPercents)
        samples.push_back(Sample(own));
    EXPECT_EQ(MedianSamples(c.values, samples), c.making);
    const SampledFigure figure = SampledFigure::OfMedian(Whole(kDisturbed), c.values, samples);
    EXPECT_EQ(figure.conditions.Notes().empty(), !c.doubtful);
    EXPECT_EQ(figure.others.count, static_cast<int>(c.values.size() - c.making.size()));
}

TEST(SampledFigureConditions, NoMedianWithoutOneConditionsPerValue)
{
    EXPECT_TRUE(MedianSamples({}, {}).empty());
    EXPECT_TRUE(MedianSamples({1, 2}, {Sample(kQuiet)}).empty());
}

TEST(SampledFigureConditions, OtherSamplesCrossAsALine)
{
    OtherSamples others;
    others.count = 8;
    others.disturbed = 3;
    others.conditions = Sample(80);
    const auto back = OtherSamplesFromLine(OtherSamplesToLine(others));
    ASSERT_TRUE(back) << OtherSamplesToLine(others);
    EXPECT_EQ(back->count, 8);
    EXPECT_EQ(back->disturbed, 3);
    EXPECT_EQ(back->conditions.ownCpuPercent, 80);
    for (const char *bad : {"", "8", "8 3", "x 3 elapsed_ms=1", "8 -1 elapsed_ms=1",
                            "3 8 elapsed_ms=1", "8 3 elapsed_ms=x"})
        EXPECT_FALSE(OtherSamplesFromLine(bad)) << bad;
}

} // namespace
