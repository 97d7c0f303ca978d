#include "history/Comparison.h"
#include "HistoryTestRuns.h"
#include "history/PredictionTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace cpugauge {
namespace {

using test::MadeRun;

struct TailCase {
    double t, degreesOfFreedom, tail;
};

// Reference tails from an arbitrary-precision incomplete beta function, across both of its
// branches, a heavy tail (one degree of freedom) and a far one.
TEST(StudentTest, TwoSidedTailAgreesWithAReference)
{
    const TailCase cases[] = {
        {1, 1, 0.5},
        {2.776445105, 4, 0.05},
        {-2.776445105, 4, 0.05},
        {2.262157163, 9, 0.05},
        {0, 5, 1},
        {10, 3, 0.00212839905841415},
        {1.5, 30, 0.144065929128646},
        {40, 2, 0.000624414672184741},
    };
    for (const TailCase &c : cases)
        EXPECT_NEAR(StudentTwoSidedTail(c.t, c.degreesOfFreedom), c.tail, 1e-9)
            << "t " << c.t << ", " << c.degreesOfFreedom << " degrees of freedom";
}

// Worked by hand: mean 3, standard deviation sqrt(2.5), so 6 / sqrt(2.5 * 1.2) = sqrt(12).
TEST(StudentTest, PredictsANewObservationFromTheEarlierOnes)
{
    const auto result = PredictionTest({1, 2, 3, 4, 5}, 9);
    EXPECT_NEAR(result.t, 3.46410161513775, 1e-12);
    EXPECT_NEAR(result.pValue, 0.0257214207425065, 1e-9);
    EXPECT_NEAR(PredictionTest({1, 2, 3, 4, 5}, -3).t, -result.t, 1e-12);
    EXPECT_EQ(PredictionTest({4, 4, 4}, 4).pValue, 1); // nothing moved
    EXPECT_EQ(PredictionTest({4, 4, 4}, 3).pValue, 0); // runs that never varied, then did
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

// Runs whose own samples agree to 0.1 %, at 0.97 to 1.03 of 6.1 million from one run to the next.
std::vector<double> tight(double factor)
{
    return {6.1e6 * factor * 0.9995, 6.1e6 * factor, 6.1e6 * factor * 1.0005};
}

std::vector<StoredRun> runsScatteringBetweenProcesses()
{
    std::vector<StoredRun> runs;
    for (const double factor : {0.97, 1.03, 1.0, 0.985, 1.015, 0.975, 1.025, 1.0})
        runs.push_back(MadeRun(static_cast<std::int64_t>(runs.size()), tight(factor)));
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
        // Within the scatter: no claim of "no change", but what the runs could have told.
        CompareCase{"equal", with(kQuiet, MadeRun(20, kLatestSamples)), Verdict::CannotTell,
                    "+0.0 %, which cannot be told from this machine's scatter: the smallest "
                    "change these 10 runs can tell is 1.1 % (Student's t over the runs: "},
        // Runs that never varied tell any change; one below 1 % is still called none.
        CompareCase{"tiny_but_sure",
                    with({MadeRun(1, tight(1)), MadeRun(2, tight(1)), MadeRun(3, tight(1)),
                          MadeRun(4, tight(1)), MadeRun(5, tight(1))},
                         MadeRun(20, tight(0.995))),
                    Verdict::NoChange,
                    "no change beyond 1.0 % (-0.5 %, Student's t over the runs: over 99.9 % "},
        CompareCase{"five_percent_slower", with(kQuiet, MadeRun(20, scaled(kLatestSamples, 0.95))),
                    Verdict::Slower,
                    "slower by 5.0 % (Student's t over the runs: over 99.9 % confidence, the "
                    "latest run's median against those of 10 earlier runs)"},
        CompareCase{"five_percent_faster", with(kQuiet, MadeRun(20, scaled(kLatestSamples, 1.05))),
                    Verdict::Faster, "faster by 5.0 %"},
        // 5 % lower, but the machine scatters by 40 %: that says nothing.
        CompareCase{"noisy",
                    with(earlierRuns(40), MadeRun(20, scaled(earlierRuns(40)[4].samples, 0.95))),
                    Verdict::CannotTell,
                    "-12.6 %, which cannot be told from this machine's scatter: the smallest "
                    "change these 10 runs can tell is 15.2 %"},
        // Each run's samples agree to 0.1 %, but fresh processes differ by up to 6 %: a latest
        // run 4.4 % below the others' median is one of them, not a slower machine. Over the
        // samples, it would be called slower at 99 % confidence.
        CompareCase{"processes_scatter",
                    with(runsScatteringBetweenProcesses(), MadeRun(20, tight(0.956))),
                    Verdict::CannotTell,
                    "-4.4 %, which cannot be told from this machine's scatter: the smallest "
                    "change these 8 runs can tell is 5.6 %"},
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
        // A wrong answer is no figure: never compared, and no earlier run to compare with.
        CompareCase{"wrong_latest",
                    with(kQuiet,
                         [] {
                             auto run = MadeRun(20, kLatestSamples);
                             run.answer = "wrong";
                             return run;
                         }()),
                    Verdict::NotComparable,
                    "not comparable: the latest run computed a wrong answer"},
        CompareCase{"wrong_earlier",
                    with(
                        [] {
                            auto runs = kQuiet;
                            for (int i = 0; i < 6; ++i)
                                runs[static_cast<std::size_t>(i)].answer = "wrong";
                            return runs;
                        }(),
                        MadeRun(20, kLatestSamples)),
                    Verdict::NotComparable,
                    "not comparable: fewer than 5 clean earlier runs on this machine (4)"},
        // A kernel update is the question, not a reason to stop answering it.
        CompareCase{"slower_since_the_kernel_changed",
                    with(kQuiet, MadeRun(20, scaled(kLatestSamples, 0.95), {}, "whetstone",
                                         "6.1.0-18-amd64")),
                    Verdict::Slower,
                    "slower by 5.0 % since the kernel changed from 6.1.0-17-amd64 to "
                    "6.1.0-18-amd64 (Student's t over the runs: over 99.9 % confidence, the "
                    "latest run's median against those of 10 runs before the change)"},
        // Five clean runs since the update are the reference of their own.
        CompareCase{"runs_since_the_change",
                    [] {
                        auto runs = kQuiet;
                        for (int i = 0; i < 6; ++i)
                            runs.push_back(MadeRun(20 + i, scaled(kLatestSamples, 0.95), {},
                                                   "whetstone", "6.1.0-18-amd64"));
                        return runs;
                    }(),
                    Verdict::NoChange, "no change beyond 1.0 % (+0.0 %, "},
        // Before a second change the runs are of yet other settings: not a mixture.
        CompareCase{"two_changes",
                    [] {
                        auto runs = kQuiet;
                        runs.push_back(MadeRun(20, kLatestSamples, {}, "whetstone", "6.1.0-18"));
                        runs.push_back(MadeRun(21, kLatestSamples, {}, "whetstone", "6.1.0-19"));
                        return runs;
                    }(),
                    Verdict::NotComparable,
                    "not comparable: fewer than 5 clean earlier runs on this machine (1) before "
                    "the kernel changed from 6.1.0-18 to 6.1.0-19"},
        CompareCase{"other_work",
                    with(kQuiet,
                         [] {
                             auto run = MadeRun(20, kLatestSamples);
                             run.measurementVersion = 2;
                             return run;
                         }()),
                    Verdict::NotComparable,
                    "not comparable: the measured work changed (version 1 to 2)"},
        CompareCase{"other_processors_allowed",
                    with(kQuiet,
                         [] {
                             auto run = MadeRun(20, kLatestSamples);
                             run.fingerprint.cpusAllowed = "0";
                             return run;
                         }()),
                    Verdict::NotComparable,
                    "not comparable: the processors allowed changed (0-1 to 0)"},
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

// One run a day, each scattering by 1 % in a fixed pattern, at level(day) times 6.1 million.
template <typename Level>
std::vector<StoredRun> daily(int days, Level level, const std::string &kernelFrom = "",
                             int fromDay = 0)
{
    std::vector<StoredRun> runs;
    for (int day = 0; day < days; ++day) {
        const double offset = static_cast<double>(day * 37 % 21) / 10 - 1;
        const std::string kernel =
            !kernelFrom.empty() && day >= fromDay ? kernelFrom : "6.1.0-17-amd64";
        runs.push_back(MadeRun(1'700'000'000 + day * 86'400, tight(level(day) * (1 + offset / 100)),
                               {}, "whetstone", kernel));
    }
    return runs;
}

struct TrendingCase {
    const char *name;
    std::vector<StoredRun> runs;
    Comparison::Verdict verdict;
    const char *trend; // how the sentence ends, or null for no trend
};

void PrintTo(const TrendingCase &c, std::ostream *out)
{
    *out << c.name;
}

class CompareTrendTest : public testing::TestWithParam<TrendingCase> {
protected:
    // The sentence's day is local; the C library reads TZ again only when told to.
    void SetUp() override { setZone("UTC0"); }
    void TearDown() override { setZone(""); }

    static void setZone(const char *zone)
    {
#ifdef _WIN32
        _putenv_s("TZ", zone);
        _tzset();
#else
        if (*zone)
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        tzset();
#endif
    }
};

TEST_P(CompareTrendTest, NamesTheStepTheLatestRunAloneDoesNotShow)
{
    const TrendingCase &c = GetParam();
    const Comparison comparison = Compare(c.runs, "whetstone");
    const std::string sentence = comparison.Sentence(FormatSettings());
    EXPECT_EQ(comparison.verdict, c.verdict) << sentence;
    ASSERT_EQ(comparison.trend.has_value(), c.trend != nullptr) << sentence;
    if (!c.trend)
        return;
    const std::string ending = c.trend;
    ASSERT_GE(sentence.size(), ending.size()) << sentence;
    EXPECT_EQ(sentence.substr(sentence.size() - ending.size()), ending) << sentence;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTrendTest,
    testing::Values(
        // 1 % slower each week for ten weeks: the latest run lies within the scatter of all the
        // earlier ones, which the decline widens; the steps in them show it.
        TrendingCase{"slow_decline", daily(70, [](int day) { return std::pow(0.99, day / 7.0); }),
                     Verdict::CannotTell,
                     "; the runs show a step of -1.7 % on 2024-01-14 (over 99.9 % confidence)"},
        TrendingCase{"no_step", daily(70, [](int) { return 1.0; }), Verdict::CannotTell, nullptr},
        TrendingCase{"no_change", with(kQuiet, MadeRun(20, kLatestSamples)), Verdict::CannotTell,
                     nullptr},
        // Ten runs since a kernel update made it 4 % slower are the runs the latest is held to;
        // the step where they begin is the trend, with the update named (-3.7 %: the medians
        // of the eleven runs after it and the thirty before, which scatter by 1 %).
        TrendingCase{"since_a_kernel_update",
                     daily(
                         41, [](int day) { return day < 30 ? 1 : 0.96; }, "6.1.0-18-amd64", 30),
                     Verdict::CannotTell,
                     "; the runs show a step of -3.7 % on 2023-12-14 (over 99.9 % confidence) "
                     "when the kernel changed from 6.1.0-17-amd64 to 6.1.0-18-amd64"},
        // Long after it, the step is where the runs the latest is held to begin: history.
        TrendingCase{"long_after_a_kernel_update",
                     daily(
                         61, [](int day) { return day < 30 ? 1 : 0.96; }, "6.1.0-18-amd64", 30),
                     Verdict::CannotTell, nullptr},
        // The latest run alone tells it: no trend to add.
        TrendingCase{"slower_alone", daily(36, [](int day) { return day < 30 ? 1 : 0.85; }),
                     Verdict::Slower, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// Only what is known on both sides is a change: runs kept before the build was recorded are not
// set apart from every later one.
TEST(FingerprintTest, NamesEveryKnownChangeAndNoUnknownOne)
{
    Fingerprint before = MadeRun(1, {1}).fingerprint;
    Fingerprint after = before;
    EXPECT_EQ(after.ChangeFrom(before), "");
    after.kernel = "6.1.0-18-amd64";
    after.build = "cpugauge 1.0.1.0";
    EXPECT_EQ(after.ChangeFrom(before), "the kernel changed from 6.1.0-17-amd64 to "
                                        "6.1.0-18-amd64 and the program's build changed from "
                                        "cpugauge 1.0.0.0 GNU 12.2.0 to cpugauge 1.0.1.0");
    before.build.clear();
    before.mathLibrary.clear();
    after.mathLibrary = "glibc 2.37";
    EXPECT_EQ(after.ChangeFrom(before), "the kernel changed from 6.1.0-17-amd64 to 6.1.0-18-amd64");
    EXPECT_TRUE(after.SameMachine(before));
    after.hypervisor.clear();
    EXPECT_EQ(after.MachineDifferenceFrom(before), "the hypervisor changed (KVMKVMKVM to none)");
}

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
