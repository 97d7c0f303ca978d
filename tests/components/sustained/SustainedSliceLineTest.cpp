/*
 * Round-trip tests for the one-line text form of a slice: SliceToLine writes it, and SliceFromLine
 * reads it back as an optional that is empty when the line is not a whole slice. A slice with
 * every figure and one with only the required figures check that each value comes back bit for bit
 * and that unset optional figures stay unset. A table of damaged lines checks that each kind of
 * damage is refused.
 */
#include "sustained/SustainedSliceLine.h"

#include <gtest/gtest.h>

using namespace cpugauge;

namespace {

// A slice as a worker sends it: every figure it may carry, or only those it always has.
SustainedSlice fullSlice()
{
    SustainedSlice slice;
    // A value with no short decimal form, so the text must keep full double precision for it to
    // compare equal.
    slice.startSeconds = 12.300000000000001; // a sum of tenths, as a run makes them
    slice.seconds = 0.10412;
    slice.kwips = 6312345.678;
    slice.runs = 9;
    // The top byte is zero, so the answer's leading zeros must survive the text form.
    slice.answer = 0x00f1e2d3c4b5a697;
    slice.quota = CgroupThrottling{3, 41250};
    slice.clockBelowTopPercent = 12.5;
    slice.conditions.elapsedMs = 104.12;
    slice.conditions.cpuBefore = slice.conditions.cpuAfter = 1;
    slice.conditions.otherRunnableThroughout = 2;
    slice.conditions.ownCpuPercent = 61.25;
    slice.conditions.frequency = CpuFrequency{"powersave", 2100, 800, 3600};
    slice.conditions.temperatureC = 88;
    return slice;
}

// Only the figures every slice has; quota, clock, conditions beyond the elapsed time, and
// temperature are left unset.
SustainedSlice bareSlice()
{
    SustainedSlice slice;
    slice.startSeconds = 0;
    slice.seconds = 0.1;
    slice.kwips = 1;
    slice.runs = 1;
    slice.conditions.elapsedMs = 100;
    return slice;
}

} // namespace

// What a worker writes is what the program reads, to the last bit of every figure; nothing it
// did not carry is invented.
TEST(SustainedSliceLine, CarriesEveryFigureWhole)
{
    for (const SustainedSlice &slice : {fullSlice(), bareSlice()}) {
        const std::string line = SliceToLine(slice);
        SCOPED_TRACE(line);
        // A slice must fit on one line.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        const auto read = SliceFromLine(line);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->startSeconds, slice.startSeconds);
        EXPECT_EQ(read->seconds, slice.seconds);
        EXPECT_EQ(read->kwips, slice.kwips);
        EXPECT_EQ(read->runs, slice.runs);
        EXPECT_EQ(read->answer, slice.answer);
        // An unset quota must come back unset, never as zero.
        EXPECT_EQ(read->quota.has_value(), slice.quota.has_value());
        if (slice.quota) {
            EXPECT_EQ(read->quota->throttledPeriods, slice.quota->throttledPeriods);
            EXPECT_EQ(read->quota->throttledUs, slice.quota->throttledUs);
        }
        EXPECT_EQ(read->clockBelowTopPercent, slice.clockBelowTopPercent);
        EXPECT_EQ(read->conditions.elapsedMs, slice.conditions.elapsedMs);
        EXPECT_EQ(read->conditions.cpuAfter, slice.conditions.cpuAfter);
        EXPECT_EQ(read->conditions.otherRunnableThroughout,
                  slice.conditions.otherRunnableThroughout);
        EXPECT_EQ(read->conditions.ownCpuPercent, slice.conditions.ownCpuPercent);
        EXPECT_EQ(read->ClockMHz(), slice.ClockMHz());
        EXPECT_EQ(read->conditions.temperatureC, slice.conditions.temperatureC);
        // Reasons are not written, so a slice read back names none.
        EXPECT_TRUE(read->reasons.empty());
    }
}

TEST(SustainedSliceLine, RefusesWhatIsNoWholeSlice)
{
    const std::string good = SliceToLine(bareSlice());
    // Drops the first "key=value" pair and the space after it from the good line.
    const auto without = [&good](const std::string &key) {
        std::string line = good;
        const auto at = line.find(key + "=");
        line.erase(at, line.find(' ', at) - at + 1);
        return line;
    };
    // Missing required keys, an answer of only four hex digits (the real one removed), a value
    // that is no number, throttled periods with no time, a bad optional figure, and a word with no
    // "=".
    const std::pair<const char *, std::string> lines[] = {
        {"empty", ""},
        {"no start", without("slice_start_s")},
        {"no length", without("slice_s")},
        {"no figure", without("kwips")},
        {"no runs", without("runs")},
        {"no answer", without("answer")},
        {"a short answer", "answer=00ff " + without("answer")},
        {"a figure that is none", good + " kwips=fast"},
        {"throttled periods without their time", good + " quota_throttled_periods=2"},
        {"a malformed condition", good + " temperature_c=hot"},
        {"a word without a value", good + " slice"},
    };
    for (const auto &[name, line] : lines)
        EXPECT_FALSE(SliceFromLine(line)) << name << ": " << line;
    // The undamaged line is accepted, so each refusal above comes from its damage.
    EXPECT_TRUE(SliceFromLine(good));
}
