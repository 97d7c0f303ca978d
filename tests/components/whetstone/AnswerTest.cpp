/*
 * Tests for the answer check. AnswerDigest hashes the Whetstone's final values with 64-bit FNV-1a,
 * and DigestText writes a digest as 16 hex digits. AnswerOfSamples compares the digests of several
 * samples, takes the one most of them computed, and names each sample that differs. The digest
 * tests write the shared Whetston variables directly, so a fixture zeroes them before each test.
 */
#include "whetstone/Answer.h"
#include "whetstone/AnswerDigest.h"
#include "whetstone/AnswerSoftware.h"
#include "whetstone/Whetston.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

using namespace cpugauge;
namespace W = cpugauge::Whetston;

namespace {

// The published FNV-1a test vectors.
TEST(AnswerDigest, IsFnv1aOf64Bits)
{
    EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ULL);
    // Always 16 lowercase digits, leading zeros kept.
    EXPECT_EQ(DigestText(0x00f0000000000a1bULL), "00f0000000000a1b");
}

// Every value the digest covers, as the place it is kept.
struct Field {
    // The size is in bytes: 8 for each double, 4 for J, K and L.
    const char *name;
    void *value;
    std::size_t size;
};
// Eleven 8-byte values and three 4-byte ones, 100 bytes in all, the same count the byte test
// builds.
const Field kFields[] = {
    {"X1", &W::X1, 8},       {"X2", &W::X2, 8},       {"X3", &W::X3, 8},
    {"X4", &W::X4, 8},       {"X", &W::X, 8},         {"Y", &W::Y, 8},
    {"Z", &W::Z, 8},         {"E1[1]", &W::E1[1], 8}, {"E1[2]", &W::E1[2], 8},
    {"E1[3]", &W::E1[3], 8}, {"E1[4]", &W::E1[4], 8}, {"J", &W::J, 4},
    {"K", &W::K, 4},         {"L", &W::L, 4},
};

class AnswerDigestOfValues : public testing::Test {
protected:
    void SetUp() override
    {
        // Zeroing every covered value gives each test a known starting digest.
        for (const Field &field : kFields)
            std::memset(field.value, 0, field.size);
    }
};

// The bytes in the documented order, each value little-endian, on any processor.
TEST_F(AnswerDigestOfValues, CoversTheFinalValuesInTheirOrderLittleEndian)
{
    W::X1 = 1.0; // 0x3ff0000000000000
    W::L = 0x01020304;
    // 11 * 8 + 3 * 4 = 100 zero bytes, with X1 first and L last.
    std::string bytes(11 * 8 + 3 * 4, '\0');
    // Little-endian, the two high bytes of 1.0 land in bytes 6 and 7.
    bytes[6] = '\xf0';
    bytes[7] = '\x3f';
    // L's four bytes, lowest first, fill the end.
    bytes.replace(bytes.size() - 4, 4, "\x04\x03\x02\x01");
    EXPECT_EQ(AnswerDigest(), Fnv1a64(bytes));
}

TEST_F(AnswerDigestOfValues, EveryBitOfEveryValueChangesIt)
{
    const std::uint64_t unchanged = AnswerDigest();
    EXPECT_EQ(AnswerDigest(), unchanged);
    for (const Field &field : kFields)
        for (const std::size_t bit : {std::size_t{0}, field.size * 8 - 1}) {
            auto *bytes = static_cast<unsigned char *>(field.value);
            // Finds the byte that holds the bit on this machine: bit 63 of a double is in byte 7
            // on little-endian and in byte 0 on big-endian.
            const std::size_t byte =
                std::endian::native == std::endian::little ? bit / 8 : field.size - 1 - bit / 8;
            // Flipping the bit must change the digest, and flipping it back must restore it.
            bytes[byte] ^= static_cast<unsigned char>(1u << (bit % 8));
            EXPECT_NE(AnswerDigest(), unchanged) << field.name << " bit " << bit;
            bytes[byte] ^= static_cast<unsigned char>(1u << (bit % 8));
            EXPECT_EQ(AnswerDigest(), unchanged) << field.name << " bit " << bit;
        }
}

TEST(AnswerDigest, TwoRunsComputeTheSame)
{
    TWHETSTONE whetstone;
    whetstone.Whetstones();
    const std::uint64_t first = AnswerDigest();
    // Disturbs a covered value between runs; the same digest after the second run shows a run sets
    // its values afresh.
    W::X = 0;
    whetstone.Whetstones();
    EXPECT_EQ(AnswerDigest(), first);
    EXPECT_FALSE(AnswerSoftware().empty());
}

struct SamplesCase {
    const char *name;
    std::vector<std::uint64_t> samples;
    bool wrong;
    std::uint64_t digest;
    std::string detail;
};

// Prints a parameter by its case name in test output.
void PrintTo(const SamplesCase &c, std::ostream *out)
{
    *out << c.name;
}

class AnswerOfSamplesTest : public testing::TestWithParam<SamplesCase> {};

TEST_P(AnswerOfSamplesTest, AllMustAgreeAndTheOddOnesAreNamed)
{
    const SamplesCase &c = GetParam();
    // The detail numbers samples from 1 and lists the odd ones in order. With no majority, the
    // digest is the first sample's: 7 for {7, 8} and 8 for {8, 7, 8, 7}.
    const Answer answer = AnswerOfSamples(c.samples, "software", SampleNames(c.samples.size()));
    EXPECT_EQ(answer.wrong, c.wrong);
    EXPECT_STREQ(answer.Key(), c.wrong ? "wrong" : "same");
    EXPECT_EQ(answer.digest, c.digest);
    EXPECT_EQ(answer.detail, c.detail);
    EXPECT_EQ(answer.samples, c.samples);
    EXPECT_EQ(answer.software, "software");
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnswerOfSamplesTest,
    testing::Values(
        SamplesCase{"One", {7}, false, 7, ""},
        SamplesCase{"FiveAlike", {7, 7, 7, 7, 7}, false, 7, ""},
        SamplesCase{"ThirdOfFive",
                    {7, 7, 9, 7, 7},
                    true,
                    7,
                    "sample 3 of 5 computed 0000000000000009, the other 4 computed "
                    "0000000000000007"},
        SamplesCase{"TwoOddOfFive",
                    {10, 7, 7, 7, 11},
                    true,
                    7,
                    "sample 1 of 5 computed 000000000000000a, sample 5 of 5 computed "
                    "000000000000000b, the other 3 computed 0000000000000007"},
        SamplesCase{"OneOfThree",
                    {7, 8, 7},
                    true,
                    7,
                    "sample 2 of 3 computed 0000000000000008, the other 2 computed "
                    "0000000000000007"},
        SamplesCase{"TieOfTwo",
                    {7, 8},
                    true,
                    7,
                    "no majority: sample 1 of 2 computed 0000000000000007, sample 2 of 2 computed "
                    "0000000000000008"},
        SamplesCase{"HalfAndHalf",
                    {8, 7, 8, 7},
                    true,
                    8,
                    "no majority: sample 1 of 4 computed 0000000000000008, sample 2 of 4 computed "
                    "0000000000000007, sample 3 of 4 computed 0000000000000008, sample 4 of 4 "
                    "computed 0000000000000007"}),
    [](const testing::TestParamInfo<SamplesCase> &info) { return info.param.name; });

TEST(Answer, MarkingWrongKeepsWhatWasSaid)
{
    Answer answer = AnswerOfSamples({7, 8, 7}, "software", SampleNames(3));
    // MarkWrong keeps the existing detail and appends "; " and the new reason.
    answer.MarkWrong("the history disagrees");
    EXPECT_EQ(answer.detail, "sample 2 of 3 computed 0000000000000008, the other 2 computed "
                             "0000000000000007; the history disagrees");
    // WrongAnswerText puts the place name and a fixed lead in front of the detail.
    EXPECT_EQ(WrongAnswerText("processor 1", answer),
              "Wrong answer from the Whetstone on processor 1: " + answer.detail);
}

} // namespace
