#include "history/Comparison.h"
#include "HistoryTestRuns.h"
#include "history/MannWhitney.h"

#include <gtest/gtest.h>

namespace cpugauge {
namespace {

using test::MadeRun;

// Worked by hand from the ranks: U, then z with the tie and continuity corrections.
TEST(MannWhitneyTest, AgreesWithAReference)
{
    const auto result = MannWhitney({1.1, 2.2, 3.3, 4.4}, {5.5, 6.6, 7.7, 8.8, 9.9});
    EXPECT_EQ(result.u, 0);
    EXPECT_NEAR(result.pValue, 0.01996, 1e-4);
    const auto tied = MannWhitney({1, 2, 2, 3}, {2, 3, 4, 5});
    EXPECT_EQ(tied.u, 2.5); // midranks 1, 3, 3 and 5.5
    EXPECT_NEAR(tied.pValue, 0.13666, 1e-4);
    EXPECT_EQ(MannWhitney({4, 4}, {4, 4, 4}).pValue, 1); // nothing tells them apart
}

// Ten earlier runs of five samples each, about 6.1 million with a spread of spreadPercent.
std::vector<StoredRun> earlierRuns(double spreadPercent,
                                   const std::string &kernel = "6.1.0-17-amd64")
{
    std::vector<StoredRun> runs;
    for (int run = 0; run < 10; ++run) {
        std::vector<double> samples;
        for (int i = 0; i < 5; ++i) {
            const double offset = ((run * 5 + i) * 37 % 21 - 10) / 10.0; // -1 to 1, spread out
            samples.push_back(6.1e6 * (1 + offset * spreadPercent / 200));
        }
        runs.push_back(MadeRun(run, samples, {}, "whetstone", kernel));
    }
    return runs;
}

std::vector<double> scaled(const std::vector<double> &samples, double factor)
{
    std::vector<double> out;
    for (const double sample : samples)
        out.push_back(sample * factor);
    return out;
}

struct CompareCase {
    const char *name;
    std::vector<StoredRun> runs;
    Comparison::Verdict verdict;
    const char *sentence; // the beginning of the sentence
};

void PrintTo(const CompareCase &c, std::ostream *out)
{
    *out << c.name;
}

class CompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, GivesTheKnownAnswer)
{
    const CompareCase &c = GetParam();
    const Comparison comparison = Compare(c.runs, "whetstone");
    EXPECT_EQ(comparison.verdict, c.verdict) << comparison.Sentence(FormatSettings());
    EXPECT_EQ(comparison.Sentence(FormatSettings()).rfind(c.sentence, 0), 0u)
        << comparison.Sentence(FormatSettings());
}

std::vector<StoredRun> with(std::vector<StoredRun> runs, StoredRun latest)
{
    runs.push_back(std::move(latest));
    return runs;
}

const auto kQuiet = earlierRuns(3);
// Around the earlier runs' median, which is 6.1 million.
const std::vector<double> kLatestSamples{6.09e6, 6.095e6, 6.1e6, 6.105e6, 6.11e6};
using Verdict = Comparison::Verdict;

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    testing::Values(
        CompareCase{"equal", with(kQuiet, MadeRun(20, kLatestSamples)), Verdict::NoChange,
                    "no change ("},
        CompareCase{"five_percent_slower", with(kQuiet, MadeRun(20, scaled(kLatestSamples, 0.95))),
                    Verdict::Slower,
                    "slower by 5.0 % (Mann-Whitney U over the samples: over 99.9 % confidence, 5 "
                    "samples against 50 from 10 earlier runs)"},
        CompareCase{"five_percent_faster", with(kQuiet, MadeRun(20, scaled(kLatestSamples, 1.05))),
                    Verdict::Faster, "faster by 5.0 %"},
        // 5 % lower, but the machine scatters by 40 %: that says nothing.
        CompareCase{"noisy",
                    with(earlierRuns(40), MadeRun(20, scaled(earlierRuns(40)[4].samples, 0.95))),
                    Verdict::NoChange, "no change (-"},
        CompareCase{"too_few_runs",
                    with({kQuiet[0], kQuiet[1], kQuiet[2]}, MadeRun(20, kLatestSamples)),
                    Verdict::NotComparable,
                    "not comparable: fewer than 5 clean earlier runs on this machine (3)"},
        // Doubtful earlier runs do not count.
        CompareCase{"doubtful_earlier",
                    with({MadeRun(1, {1e6}, {"busy"}), MadeRun(2, {1e6}, {"busy"}), kQuiet[0],
                          kQuiet[1], kQuiet[2], kQuiet[3]},
                         MadeRun(20, kLatestSamples)),
                    Verdict::NotComparable, "not comparable: fewer than 5 clean earlier runs"},
        CompareCase{
            "doubtful_latest",
            with(kQuiet, MadeRun(20, {3e6}, {"it had the processor for only 51 %"})),
            Verdict::NotComparable,
            "not comparable: the latest run is doubtful: it had the processor for only 51 %"},
        CompareCase{"kernel_changed",
                    with(kQuiet, MadeRun(20, kLatestSamples, {}, "whetstone", "6.1.0-18-amd64")),
                    Verdict::NotComparable,
                    "not comparable: the kernel changed (6.1.0-17-amd64 to 6.1.0-18-amd64)"},
        CompareCase{"other_processor",
                    with(kQuiet,
                         [] {
                             auto run = MadeRun(20, {6e6});
                             run.fingerprint.cpuModel = "106";
                             return run;
                         }()),
                    Verdict::NotComparable, "not comparable: a different processor"},
        CompareCase{
            "nothing_kept", {}, Verdict::NotComparable, "not comparable: no run is stored"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CompareTest, OnlyTheLatestMachinesRunsMakeTheBand)
{
    auto runs = earlierRuns(3, "old");
    runs.push_back(MadeRun(30, {1}));
    runs.push_back(MadeRun(31, {3}));
    runs.push_back(MadeRun(32, {100}, {"busy"}));
    const auto band = CleanBand(runs, "whetstone", runs.back().fingerprint);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->median, 2);
    EXPECT_EQ(band->lower, 1.5);
    EXPECT_EQ(band->upper, 2.5);
}

} // namespace
} // namespace cpugauge
