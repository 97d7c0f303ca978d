/*
 * Checks CoresResult::Conclude, which turns each processor's samples, conditions and answer
 * digests into sums of medians, an efficiency and plain-language reasons. The helpers build rows
 * with fixed figures, and table cases change one condition each, such as steal, SMT siblings,
 * quota, other programs, core type, throttling or a failure. Answer tables check that a processor
 * whose digests disagree is named and left out of the sums. The error text built by
 * WrongAnswerError and the round trip of a worker's sample line are checked too.
 */
#include "cores/CoresResult.h"
#include "cores/CoreWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace cpugauge;

namespace {

// A processor that ran for 60 ms alone and together, with the figures given.
CoreRow row(int cpu, double alone, double together, double ownPercent = 100)
{
    // Three identical samples alone and together, so each median is the figure given.
    CoreRow r;
    r.cpu = cpu;
    r.aloneSamples = {alone, alone, alone};
    r.togetherSamples = {together, together, together};
    for (Conditions *c : {&r.aloneConditions, &r.togetherConditions}) {
        c->elapsedMs = 60;
        c->ownCpuPercent = ownPercent;
    }
    return r;
}

// Two processors at 100 alone and the given figures together, three samples each, with topology
// that has no siblings, package 0 and no core type.
CoresResult twoProcessors(double together0 = 100, double together1 = 100)
{
    CoresResult result;
    result.repeat = 3;
    result.rows = {row(0, 100, together0), row(1, 100, together1)};
    for (int cpu : {0, 1})
        result.offer.processors.push_back(ProcessorTopology{cpu, std::vector<int>{}, 0, {}});
    return result;
}

// A change to the two-processor result, the efficiency Conclude must then give, and the reasons in
// order.
struct ReasonCase {
    const char *name;
    std::function<void(CoresResult &)> change;
    double efficiency;
    std::vector<std::string> reasons;
};

// The base totals 200 alone and 200 together, an efficiency of 1.0. Processor 1 at 40 gives 140 /
// 200 = 0.7. A steal of 31.2 is shown rounded as 31 %. 99.4 alone gives 200 / 199.4, about 1.003,
// which the expected reasons treat as showing as one and leave without a reason.
const ReasonCase kReasonCases[] = {
    {"EveryCoreDelivers", [](CoresResult &) {}, 1.0, {}},
    {"ShortWithoutCause",
     [](CoresResult &r) { r.rows[1].togetherSamples.assign(3, 40); },
     0.7,
     {"no reason found"}},
    {"Steal",
     [](CoresResult &r) {
         r.stealPercent = 31.2;
         r.rows[1].togetherSamples.assign(3, 40);
     },
     0.7,
     {"the hypervisor took 31 % of the time (steal): the host is overcommitted"}},
    {"SmtPair",
     [](CoresResult &r) {
         // Siblings are set on both sides of the pair. Together at 60 each gives 120 / 200 = 0.6.
         r.offer.processors[0].smtSiblings = std::vector<int>{1};
         r.offer.processors[1].smtSiblings = std::vector<int>{0};
         r.rows[0].togetherSamples.assign(3, 60);
         r.rows[1].togetherSamples.assign(3, 60);
     },
     0.6,
     {"processors 0 and 1 are two threads of one core"}},
    {"HalfAProcessorQuota",
     [](CoresResult &r) {
         // 0.5 is less than the two processors offered, so it is named; a quota of 2 equals them
         // and is not. Together at 25 each gives 50 / 200 = 0.25.
         r.offer.quotaProcessors = 0.5;
         for (CoreRow &one : r.rows)
             one.togetherConditions.ownCpuPercent = one.aloneConditions.ownCpuPercent = 50;
         r.rows[0].togetherSamples.assign(3, 25);
         r.rows[1].togetherSamples.assign(3, 25);
     },
     0.25,
     {"a CPU quota of 0.5 processors"}},
    {"QuotaOfEveryProcessorSaysNothing",
     [](CoresResult &r) { r.offer.quotaProcessors = 2; },
     1.0,
     {}},
    {"OtherProgramsOnOneProcessor",
     [](CoresResult &r) {
         // 20 alone and 20 together gives 120 / 120 = 1.0. Own use of 20 % together leaves 80 % to
         // other programs.
         r.rows[1] = row(1, 20, 20, 20);
         r.rows[1].aloneConditions.ownCpuPercent = 30;
     },
     1.0,
     {"other programs used processor 1 for 80 % of the run"}},
    // Above 1.00 the processors did more at once than alone: the ones held back alone are named,
    // with why where their samples tell.
    {"HeldBackAloneByOtherPrograms",
     [](CoresResult &r) {
         // 60 + 100 = 160 alone against 200 together gives 1.25. Own use of 60 % names processor 0
         // as held back and leaves 40 % to other programs.
         r.rows[0].aloneSamples.assign(3, 60);
         r.rows[0].aloneConditions.ownCpuPercent = 60;
     },
     1.25,
     {"above 1.00, figures alone were held back: processor 0's (it had the processor for only "
      "60 % of its run time)",
      "other programs used processor 0 for 40 % of the run"}},
    {"HeldBackAloneForNoReasonSeen",
     [](CoresResult &r) { r.rows[1].aloneSamples.assign(3, 95); },
     200.0 / 195,
     {"above 1.00, figures alone were held back: processor 1's (5 % below its figure together, "
      "no reason seen)"}},
    {"ShownAsOne",
     [](CoresResult &r) { r.rows[1].aloneSamples.assign(3, 99.4); },
     200.0 / 199.4,
     {}},
    {"EfficiencyCore",
     [](CoresResult &r) {
         // 100 + 50 = 150 together, so 150 / 200 = 0.75.
         r.offer.processors[1].coreType = CoreType::Efficiency;
         r.rows[1].togetherSamples.assign(3, 50);
     },
     0.75,
     {"processor 1 is an efficiency core"}},
    {"Throttled",
     [](CoresResult &r) {
         // 100 + 60 = 160 together, 0.8, with throttle events while together.
         r.rows[0].togetherConditions.throttleEvents = 3;
         r.rows[0].togetherSamples.assign(3, 60);
     },
     0.8,
     {"processor 0 was throttled"}},
    {"ProcessorWentOffline",
     [](CoresResult &r) {
         // The failed row counts in no sum, so only processor 0's 100 / 100 remains.
         r.rows[1].togetherSamples.clear();
         r.rows[1].failure = "its worker stopped answering";
     },
     1.0,
     {"processor 1 could not be measured: its worker stopped answering"}},
};

class ReasonCases : public testing::TestWithParam<ReasonCase> {};
INSTANTIATE_TEST_SUITE_P(Table, ReasonCases, testing::ValuesIn(kReasonCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ReasonCases, NamesWhatTheConditionsShow)
{
    CoresResult result = twoProcessors();
    GetParam().change(result);
    // efficiency and reasons are filled only by Conclude.
    result.Conclude();
    ASSERT_TRUE(result.efficiency);
    EXPECT_DOUBLE_EQ(*result.efficiency, GetParam().efficiency);
    EXPECT_EQ(result.reasons, GetParam().reasons);
}

TEST(CoresResult, SumsTheMediansOfTheMeasuredProcessors)
{
    CoresResult result = twoProcessors();
    // The median of {90, 100, 300} is 100, plus 100 makes 200 alone. The median of {10, 50, 60} is
    // 50, plus 100 makes 150 together, and 150 / 200 = 0.75.
    result.rows[0].aloneSamples = {90, 100, 300};
    result.rows[1].togetherSamples = {10, 50, 60};
    result.Conclude();
    EXPECT_DOUBLE_EQ(result.sumAlone, 200);
    EXPECT_DOUBLE_EQ(result.totalTogether, 150);
    EXPECT_DOUBLE_EQ(*result.efficiency, 0.75);
}

TEST(CoresResult, NoProcessorMeasuredHasNoEfficiencyButAReason)
{
    CoresResult result = twoProcessors();
    // With no row measured there is no efficiency, and the first reason names processor 0's
    // failure.
    for (CoreRow &one : result.rows) {
        one.aloneSamples.clear();
        one.failure = "Invalid argument";
    }
    result.Conclude();
    EXPECT_FALSE(result.efficiency);
    EXPECT_EQ(result.reasons.front(), "processor 0 could not be measured: Invalid argument");
}

TEST(CoresResult, AThousandAndTwentyFourProcessors)
{
    CoresResult result;
    for (int cpu = 0; cpu < 1024; ++cpu) {
        result.rows.push_back(row(cpu, 100, 95));
        // cpu ^ 1 pairs 0 with 1, 2 with 3 and so on, giving 512 pairs and one reason each; 95 /
        // 100 = 0.95.
        result.offer.processors.push_back(ProcessorTopology{cpu, std::vector<int>{cpu ^ 1}, 0, {}});
    }
    result.Conclude();
    EXPECT_DOUBLE_EQ(*result.efficiency, 0.95);
    EXPECT_EQ(result.reasons.size(), 512u);
    EXPECT_EQ(result.reasons.back(), "processors 1022 and 1023 are two threads of one core");
}

// Each processor's answers: `alone` and `together` give each sample's digest.
struct AnswersCase {
    const char *name;
    std::vector<std::vector<std::uint64_t>> alone, together;
    std::vector<int> wrong; // the processors named
    std::vector<std::string> details;
};

// Digests are written as 16 hex digits. When one processor differs from the two others it alone is
// named. With two processors that differ there is no majority, so both are named. A single odd
// reading is named by its number, 1-based among that processor's readings together, against its 3
// + 2 other readings.
const AnswersCase kAnswersCases[] = {
    {"AllAgree", {{7, 7}, {7, 7}, {7, 7}}, {{7, 7}, {7, 7}, {7, 7}}, {}, {}},
    {"OneProcessorDiffers",
     {{7, 7}, {9, 9}, {7, 7}},
     {{7, 7}, {9, 9}, {7, 7}},
     {1},
     {"processor 1 computed 0000000000000009, the other 2 computed 0000000000000007"}},
    {"TwoProcessorsOneEach",
     {{7, 7}, {9, 9}},
     {{7, 7}, {9, 9}},
     {0, 1},
     {"no majority: processor 0 computed 0000000000000007, processor 1 computed 0000000000000009",
      "no majority: processor 0 computed 0000000000000007, processor 1 computed "
      "0000000000000009"}},
    {"OneReadingOfOneProcessor",
     {{7, 7, 7}, {7, 7, 7}},
     {{7, 7, 7}, {7, 8, 7}},
     {1},
     {"reading 2 together computed 0000000000000008, the other 5 computed 0000000000000007"}},
    {"OneProcessorAlone", {{7}}, {{7}}, {}, {}},
};

// gtest prints a parameter with PrintTo when one is found, so only the case name is shown and not
// the raw bytes.
void PrintTo(const AnswersCase &c, std::ostream *out)
{
    *out << c.name;
}

class AnswersCases : public testing::TestWithParam<AnswersCase> {};
INSTANTIATE_TEST_SUITE_P(Table, AnswersCases, testing::ValuesIn(kAnswersCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every processor must agree with its own readings and with the others; one that does not is
// named, has no figures and counts in no sum.
TEST_P(AnswersCases, NamesTheProcessorThatDisagrees)
{
    const AnswersCase &c = GetParam();
    CoresResult result;
    // repeat is the number of readings per phase, taken from the first processor.
    result.repeat = static_cast<int>(c.alone.front().size());
    result.software = "this build";
    for (std::size_t cpu = 0; cpu < c.alone.size(); ++cpu) {
        CoreRow one = row(static_cast<int>(cpu), 100, 100);
        one.aloneAnswers = c.alone[cpu];
        one.togetherAnswers = c.together[cpu];
        result.rows.push_back(one);
    }
    result.Conclude();
    std::vector<int> wrong;
    std::vector<std::string> details;
    double sum = 0;
    for (const CoreRow &one : result.rows) {
        // Conclude gives every row an answer verdict, right or wrong.
        ASSERT_TRUE(one.answer);
        EXPECT_EQ(one.Measured(), !one.WrongAnswer());
        if (one.WrongAnswer()) {
            wrong.push_back(one.cpu);
            details.push_back(one.answer->detail);
        } else {
            // Each agreeing row adds its median alone, 100, to sumAlone.
            sum += 100;
        }
    }
    EXPECT_EQ(wrong, c.wrong);
    EXPECT_EQ(details, c.details);
    EXPECT_EQ(result.WrongAnswer(), !c.wrong.empty());
    EXPECT_DOUBLE_EQ(result.sumAlone, sum);
    // Each processor named wrong also gets its own reason line.
    for (const int cpu : c.wrong)
        EXPECT_NE(std::find(result.reasons.begin(), result.reasons.end(),
                            "processor " + std::to_string(cpu) + " computed a wrong answer"),
                  result.reasons.end());
}

TEST(CoresResult, AWrongAnswerAsAnErrorNamesEveryProcessorThatGaveOne)
{
    CoresResult result;
    result.software = "this build";
    for (int cpu = 0; cpu < 2; ++cpu) {
        result.rows.push_back(row(cpu, 100, 100));
        // Processor 0 answers 7 and processor 1 answers 8, so neither has a majority.
        result.rows.back().aloneAnswers = result.rows.back().togetherAnswers = {7u + cpu};
    }
    result.Conclude();
    const Exception error = WrongAnswerError(result);
    EXPECT_EQ(error.Message(), "Wrong answer from the Whetstone on processors 0 and 1: no "
                               "majority: processor 0 computed 0000000000000007, processor 1 "
                               "computed 0000000000000008");
    // The details join each named processor's own detail and end with the software that computed
    // them.
    EXPECT_EQ(error.Details(), "Processor 0: " + result.rows[0].answer->detail + ". Processor 1: " +
                                   result.rows[1].answer->detail + ". Computed by this build.");
}

TEST(CoreWorker, ASampleLineCarriesTheFigureTheAnswerAndTheConditions)
{
    CoreWorker::Sample sample;
    // Every field the test checks again is given a value, so a field the line drops would show up.
    sample.kwips = 6181322.0625;
    sample.answer = 0xfedcba9876543210ULL;
    sample.conditions.elapsedMs = 12.5;
    sample.conditions.cpuBefore = 3;
    sample.conditions.runQueueWaitPercent = 41;
    // The sample is written as a line and parsed back.
    const auto parsed = CoreWorker::ParseSample(CoreWorker::SampleLine(sample));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kwips, sample.kwips);
    EXPECT_EQ(parsed->answer, sample.answer);
    EXPECT_EQ(parsed->conditions.cpuBefore, 3);
    EXPECT_EQ(parsed->conditions.runQueueWaitPercent, 41);
    // Lines rejected: empty or truncated lines, a figure that is not a number or is negative, an
    // elapsed value that is not a number, an answer missing or not exactly 16 hex digits (15, 17
    // or with g), and error or ready lines.
    for (const char *bad :
         {"", "sample", "sample x 0000000000000001 elapsed_ms=1",
          "sample -5 0000000000000001 elapsed_ms=1", "sample 5 0000000000000001 elapsed_ms=x",
          "sample 5 elapsed_ms=1", "sample 5 000000000000001 elapsed_ms=1",
          "sample 5 00000000000000012 elapsed_ms=1", "sample 5 000000000000000g elapsed_ms=1",
          "error went away", "ready"})
        EXPECT_FALSE(CoreWorker::ParseSample(bad)) << bad;
}

} // namespace
