/*
 * Feeds sample output of the speed host to ParseReply and checks what it reads: the outcome, the
 * value, the detail text, and the optional conditions and other-samples records. The value comes
 * from the last line. Conditions count only from the line right before it, and others only from
 * the line before the conditions. StepOf is checked for naming the step a host stopped in,
 * together with the plug-in it was loading.
 */
#include "speed/SpeedHost.h"

#include <gtest/gtest.h>

namespace {

using cpugauge::SpeedHost::ParseReply;
using Outcome = cpugauge::SpeedHost::Result::Outcome;

// One host output and what ParseReply must read from it. In every case whose outcome is not Value,
// the value is 0.
struct ReplyCase {
    const char *name;
    const char *output;
    Outcome outcome;
    std::uint16_t value;
    const char *detail;
};

class SpeedHostReplyTest : public testing::TestWithParam<ReplyCase> {};

// The value must fit 16 bits, so 65535 is read while 65536 fails. Trailing letters, a missing
// number, output that stops after calling Speed, and empty output all give "gave no result". Load
// and symbol failures carry the text after their mark as detail, and a throw wraps its text.
const ReplyCase kReplyCases[] = {
    {"Value", "\nloading /p/CPU.dll\n\ncalling Speed\n\nspeed 250\n", Outcome::Value, 250, ""},
    {"LargestValue", "\nspeed 65535\n", Outcome::Value, 65535, ""},
    {"PluginPrintedWithoutNewline", "chatter\ncalling Speed\nno end\nspeed 7\n", Outcome::Value, 7,
     ""},
    {"ValueOutOfRange", "\nspeed 65536\n", Outcome::Failed, 0, "gave no result"},
    {"ValueNotANumber", "\nspeed 25x\n", Outcome::Failed, 0, "gave no result"},
    {"ValueMissing", "\nspeed \n", Outcome::Failed, 0, "gave no result"},
    {"LoadFailed", "\nload /p/CPU.dll: file too short\n", Outcome::LoadFailed, 0,
     "/p/CPU.dll: file too short"},
    {"SymbolMissing", "\nsymbol /p/CPU.dll: undefined symbol: Speed\n", Outcome::SymbolMissing, 0,
     "/p/CPU.dll: undefined symbol: Speed"},
    {"Threw", "\nthrew out of range\n", Outcome::Failed, 0, "threw an exception: out of range"},
    {"EndedWhileCalling", "\nloading /p/CPU.dll\n\ncalling Speed\n", Outcome::Failed, 0,
     "gave no result"},
    {"Nothing", "", Outcome::Failed, 0, "gave no result"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SpeedHostReplyTest, testing::ValuesIn(kReplyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(SpeedHostReplyTest, ReadsTheLastLine)
{
    const ReplyCase &c = GetParam();
    const auto result = ParseReply(c.output);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.value, c.value);
    EXPECT_EQ(result.detail, c.detail);
}

// The conditions read in the host come with the value, from the line right before it only.
TEST(SpeedHostReply, ConditionsBeforeTheValue)
{
    // elapsed_ms may be a fraction, and both numbers land in conditions.
    const auto read = ParseReply("\ncalling Speed\n\nconditions elapsed_ms=120.5 own_cpu_percent=60"
                                 "\n\nspeed 250\n");
    ASSERT_EQ(read.outcome, Outcome::Value);
    ASSERT_TRUE(read.conditions);
    EXPECT_EQ(read.conditions->elapsedMs, 120.5);
    EXPECT_EQ(read.conditions->ownCpuPercent, 60);

    // Conditions are dropped when chatter stands between them and the value, when a number does
    // not parse, or when the last line is no value.
    EXPECT_FALSE(ParseReply("\nconditions elapsed_ms=1\nplug-in chatter\nspeed 250\n").conditions);
    EXPECT_FALSE(ParseReply("\nconditions elapsed_ms=x\n\nspeed 250\n").conditions);
    EXPECT_FALSE(ParseReply("\nconditions elapsed_ms=1\n\nthrew x\n").conditions);
}

// A plug-in that tells its samples apart: the conditions are the kept sample's, and the others
// come in the line before them, only there.
TEST(SpeedHostReply, OtherSamplesBeforeTheConditions)
{
    // The others line gives a count of 8 and 3 disturbed, then the conditions of those samples.
    const auto read =
        ParseReply("\ncalling Speed\n\nothers 8 3 elapsed_ms=30 own_cpu_percent=70"
                   "\n\nconditions elapsed_ms=3.5 own_cpu_percent=100\n\nspeed 5712\n");
    ASSERT_EQ(read.outcome, Outcome::Value);
    EXPECT_EQ(read.value, 5712);
    ASSERT_TRUE(read.conditions);
    EXPECT_EQ(read.conditions->elapsedMs, 3.5);
    ASSERT_TRUE(read.others);
    EXPECT_EQ(read.others->count, 8);
    EXPECT_EQ(read.others->disturbed, 3);
    EXPECT_EQ(read.others->conditions.ownCpuPercent, 70);

    // Others are dropped without conditions, with chatter before the conditions, with 9 disturbed
    // of 8, or when the conditions after them do not parse. The second case still keeps its
    // conditions.
    const char *withoutOthers[] = {
        "\nconditions elapsed_ms=60\n\nspeed 250\n",
        "\nothers 8 3 elapsed_ms=30\nchatter\nconditions elapsed_ms=3.5\n\nspeed 250\n",
        "\nothers 8 9 elapsed_ms=30\n\nconditions elapsed_ms=3.5\n\nspeed 250\n",
        "\nothers 8 3 elapsed_ms=30\n\nconditions elapsed_ms=x\n\nspeed 250\n",
    };
    for (const char *output : withoutOthers)
        EXPECT_FALSE(ParseReply(output).others) << output;
    EXPECT_TRUE(ParseReply(withoutOthers[1]).conditions);
}

// The step a host was in when it ended names the plug-in it was in, from the loading mark.
TEST(SpeedHostReply, StepNamesThePlugin)
{
    using cpugauge::SpeedHost::StepOf;
    // The last loading mark names the plug-in, and a later calling Speed adds its path. Without a
    // loading mark, calling Speed stands alone, and chatter or nothing gives "".
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"chatter\n", ""},
        {"\nloading /p/CPU.dll\n", "loading /p/CPU.dll"},
        {"\nloading /a/CPU.dll\n\nloading /b/CPU.dll\n", "loading /b/CPU.dll"},
        {"\nloading /a/CPU.dll\n\nloading /b/CPU.dll\n\ncalling Speed\nchatter",
         "calling Speed in /b/CPU.dll"},
        {"chatter\ncalling Speed\n", "calling Speed"},
    };
    for (const auto &[output, step] : cases)
        EXPECT_EQ(StepOf(output), step) << output;
}

} // namespace
