/*
 * Checks that a Whetstone run compares the digests its samples compute and marks a disagreement as
 * a wrong answer. A tick source replaces the Whetstone's clock and, at the end reading of chosen
 * samples, flips the lowest bit of Whetston::X. Each table row says whether the run must be wrong
 * and how its detail begins. The error for a wrong answer is also built directly from three
 * digests.
 */
#include "cpu/CPU32.h"
#include "measure/Measurer.h"
#include "speed/CPU.h"
#include "whetstone/Whetston.h"

#include <gtest/gtest.h>

#include <bit>

using namespace cpugauge;

namespace {

// The Whetstone's clock is read at the start and the end of each sample; the reading at the end
// of the chosen ones first changes the last bit of X, as a faulty processor would.
struct Faults {
    std::vector<int> faultySamples; // from 1
    int repeat;
    bool wrong;
    // An empty prefix matches any detail.
    const char *detailStart;
};

void PrintTo(const Faults &run, std::ostream *out)
{
    *out << run.faultySamples.size() << " faulty of " << run.repeat;
}

class MeasurerAnswer : public testing::TestWithParam<Faults> {};

TEST_P(MeasurerAnswer, TheSamplesMustAgree)
{
    const Faults &run = GetParam();
    TComponent owner;
    auto *whetstone = new TWHETSTONE(&owner);
    int reading = 0;
    whetstone->SetTickSource([&] {
        ++reading;
        // Readings pair up, start then end: readings 1 and 2 are sample 1, and 3 and 4 are sample
        // 2.
        const int sample = (reading + 1) / 2;
        if (reading % 2 == 0 &&
            std::count(run.faultySamples.begin(), run.faultySamples.end(), sample))
            Whetston::X = std::bit_cast<double>(std::bit_cast<std::uint64_t>(Whetston::X) ^ 1);
        // Readings step by 10, so each sample spans 10 ms.
        return reading * 10.0;
    });
    const Measurer measurer(*new TCPU32(&owner), *new TCPU_Speed(&owner), *whetstone);
    const MeasurementResult result =
        measurer.Run(Measurement::Whetstone, FormatSettings(), run.repeat);
    ASSERT_TRUE(result.answer);
    EXPECT_EQ(result.WrongAnswer(), run.wrong);
    EXPECT_EQ(result.answer->samples.size(), static_cast<std::size_t>(run.repeat));
    EXPECT_TRUE(result.answer->detail.starts_with(run.detailStart)) << result.answer->detail;
    EXPECT_FALSE(result.answer->software.empty());
}

// With two samples and one faulty, neither digest has a majority; a single sample has nothing to
// disagree with, so it is never wrong.
INSTANTIATE_TEST_SUITE_P(Table, MeasurerAnswer,
                         testing::Values(Faults{{}, 5, false, ""},
                                         Faults{{3}, 5, true, "sample 3 of 5 "},
                                         // Two faulty readings outvote the good one: the
                                         // run is wrong all the same.
                                         Faults{{1, 2}, 3, true, "sample 3 of 3 "},
                                         Faults{{2}, 2, true, "no majority"},
                                         Faults{{1}, 1, false, ""}));

// A CPU-generation run computes nothing to compare, so it carries no answer.
TEST(MeasurerAnswer, OnlyTheWhetstoneHasAnAnswer)
{
    TComponent owner;
    const Measurer measurer(*new TCPU32(&owner), *new TCPU_Speed(&owner), *new TWHETSTONE(&owner));
    EXPECT_FALSE(measurer.Run(Measurement::Cpu, FormatSettings()).answer);
}

struct ProcessorCase {
    std::optional<int> before, after;
    const char *text;
};

TEST(WrongAnswerError, NamesTheProcessorAndWhatDisagreed)
{
    for (const ProcessorCase &c :
         {ProcessorCase{1, 1, "processor 1"}, ProcessorCase{0, 1, "processors 0 and 1"},
          ProcessorCase{std::nullopt, 1, "an unknown processor"}}) {
        MeasurementResult result;
        result.measurement = Measurement::Whetstone;
        // Equal processors give one name, different ones give both, and a missing one gives an
        // unknown processor.
        result.conditions.cpuBefore = c.before;
        result.conditions.cpuAfter = c.after;
        // Digests 5, 6, 5: sample 2 is outvoted by the other two, and each digest prints as
        // sixteen hex digits.
        result.answer = AnswerOfSamples({5, 6, 5}, "this build", SampleNames(3));
        const Exception error = WrongAnswerError(result);
        EXPECT_EQ(error.Message(), std::string("Wrong answer from the Whetstone on ") + c.text +
                                       ": sample 2 of 3 computed 0000000000000006, the other 2 "
                                       "computed 0000000000000005");
        EXPECT_EQ(error.Details(), "Computed by this build. Each sample's digest: "
                                   "0000000000000005 0000000000000006 0000000000000005.");
    }
}

} // namespace
