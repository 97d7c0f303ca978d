/*
 * Tests AnswerDisagreement, which holds a Whetstone run's answer digest against earlier stored
 * runs, and CheckAnswerAgainst, which marks a MeasurementResult wrong on disagreement. The table
 * shows which earlier runs serve as a reference: the same measurement, the same software string
 * and the same processor, with an answer not marked wrong. Notes such as busy and a kernel change
 * do not exclude a run. The first qualifying run's digest is the reference; a mismatch gives a
 * sentence naming both digests, and agreement or no reference gives an empty string.
 */
#include "history/AnswerHistory.h"
#include "HistoryTestRuns.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cpugauge;
using cpugauge::test::MadeRun;

namespace {

// A Whetstone run at `second` that computed digest with the given software.
StoredRun answered(std::int64_t second, const std::string &digest,
                   const std::string &software = "build 1; glibc 2.36; avx fma avx2")
{
    // MadeRun builds a stored run at that second with one sample of 6e6; answer is set to same so
    // the run can serve as a reference.
    StoredRun run = MadeRun(second, {6e6});
    run.answer = "same";
    run.digest = digest;
    run.software = software;
    return run;
}

// Takes the run by value, so each case edits its own copy before it goes into the table.
StoredRun changed(StoredRun run, const std::function<void(StoredRun &)> &change)
{
    change(run);
    return run;
}

// Sixteen-digit digests that the expected sentences quote verbatim.
const std::string kA = "00000000000000aa";
const std::string kB = "00000000000000bb";

struct HistoryCase {
    const char *name;
    std::vector<StoredRun> earlier;
    StoredRun run;
    std::string disagreement;
};

void PrintTo(const HistoryCase &c, std::ostream *out)
{
    *out << c.name;
}

class AnswerHistoryTest : public testing::TestWithParam<HistoryCase> {};

TEST_P(AnswerHistoryTest, HoldsARunToTheFirstOfTheSameSoftwareOnTheSameProcessor)
{
    // The whole sentence is compared, including the singular or plural wording about the earlier
    // runs.
    EXPECT_EQ(AnswerDisagreement(GetParam().earlier, GetParam().run), GetParam().disagreement);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnswerHistoryTest,
    testing::Values(
        HistoryCase{"NothingEarlier", {}, answered(9, kA), ""},
        HistoryCase{"SameAnswer", {answered(1, kA), answered(2, kA)}, answered(9, kA), ""},
        HistoryCase{"OtherAnswer",
                    {answered(1, kA), answered(2, kA), answered(3, kA)},
                    answered(9, kB),
                    "this run computed 00000000000000bb, the 3 earlier runs of the same software "
                    "on this processor computed 00000000000000aa"},
        // A busy machine or a new kernel changes the time taken, never the answer.
        HistoryCase{"OtherAnswerAfterADoubtOrANewKernel",
                    {changed(answered(1, kA), [](StoredRun &r) { r.notes = {"busy"}; })},
                    changed(answered(9, kB), [](StoredRun &r) { r.fingerprint.kernel = "6.12"; }),
                    "this run computed 00000000000000bb, the earlier run of the same software on "
                    "this processor computed 00000000000000aa"},
        // The first answer is the reference, whatever came after it.
        HistoryCase{"TheFirstIsTheReference",
                    {answered(1, kA), answered(2, kB)},
                    answered(9, kB),
                    "this run computed 00000000000000bb, the earlier run of the same software on "
                    "this processor computed 00000000000000aa"},
        HistoryCase{"OtherMathsLibrary",
                    {answered(1, kA, "build 1; glibc 2.35; avx fma avx2")},
                    answered(9, kB),
                    ""},
        HistoryCase{"OtherBuild",
                    {answered(1, kA, "build 2; glibc 2.36; avx fma avx2")},
                    answered(9, kB),
                    ""},
        HistoryCase{
            "OtherFeatures", {answered(1, kA, "build 1; glibc 2.36; avx")}, answered(9, kB), ""},
        HistoryCase{
            "OtherProcessor",
            {changed(answered(1, kA), [](StoredRun &r) { r.fingerprint.cpuModel = "106"; })},
            answered(9, kB),
            ""},
        HistoryCase{"AWrongEarlierAnswerIsNoReference",
                    {changed(answered(1, kA), [](StoredRun &r) { r.answer = "wrong"; })},
                    answered(9, kB),
                    ""},
        HistoryCase{"RunsKeptWithoutAnAnswer", {MadeRun(1, {6e6})}, answered(9, kB), ""},
        HistoryCase{"AnotherMeasurement",
                    {changed(answered(1, kA), [](StoredRun &r) { r.measurement = "speed"; })},
                    answered(9, kB),
                    ""}),
    [](const testing::TestParamInfo<HistoryCase> &info) { return info.param.name; });

TEST(AnswerHistoryTest, MarksTheResultWrong)
{
    MeasurementResult result;
    result.measurement = Measurement::Whetstone;
    // Two equal samples of 0xbb give the digest 00000000000000bb that the expected sentence
    // quotes.
    result.answer =
        AnswerOfSamples({0xbb, 0xbb}, "build 1; glibc 2.36; avx fma avx2", SampleNames(2));
    // The earlier run taken on this very processor, as StoredRunOf reads it.
    StoredRun earlier = StoredRunOf(result, "1.0.0.0");
    // Only the digest is changed, so the earlier run matches this result's software and processor
    // and becomes its reference.
    earlier.digest = kA;
    // Changes result in place: its answer gets the disagreement as detail, and WrongAnswer becomes
    // true.
    CheckAnswerAgainst({earlier}, result);
    EXPECT_TRUE(result.WrongAnswer());
    EXPECT_EQ(result.answer->detail, "this run computed 00000000000000bb, the earlier run of the "
                                     "same software on this processor computed 00000000000000aa");
}

} // namespace
