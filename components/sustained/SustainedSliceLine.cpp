/*
 * Turns a sustained slice into one line of blank-separated key=value pairs and back, its own
 * figures first and its conditions after them. The reader splits the line on single blanks, lets
 * Figures take the keys it knows and pass over the rest, then gives the whole line to
 * ConditionsFromLine for the conditions' keys. A slice comes back when every value reads, the
 * conditions read, all five required figures came and the two quota counters came together.
 */
#include "sustained/SustainedSliceLine.h"

#include "conditions/ConditionsLine.h"
#include "whetstone/AnswerDigest.h"

#include <charconv>
#include <cstdint>

namespace cpugauge {

namespace {

// The keys apart from the conditions' own, which the conditions' reader passes over.
constexpr std::string_view kStart = "slice_start_s";
constexpr std::string_view kSeconds = "slice_s";
constexpr std::string_view kKwips = "kwips";
constexpr std::string_view kRuns = "runs";
constexpr std::string_view kAnswer = "answer";
constexpr std::string_view kThrottledPeriods = "quota_throttled_periods";
constexpr std::string_view kThrottledUs = "quota_throttled_us";
constexpr std::string_view kBelowTop = "clock_below_top_percent";

// to_chars ignores the locale and writes a double in the shortest form that reads back to the same
// value.
template <class T> std::string toText(T value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// The whole text must be read: "12x" fails because the read stops before its end, and an empty
// text fails with an error.
template <class T> bool fromText(std::string_view text, T &value, int base = 10)
{
    std::from_chars_result read;
    if constexpr (std::is_floating_point_v<T>)
        read = std::from_chars(text.data(), text.data() + text.size(), value);
    else
        read = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

// The slice's own figures, each where it stands; false for a malformed value.
struct Figures {
    SustainedSlice slice;
    bool start = false, seconds = false, kwips = false, runs = false, answer = false;
    std::optional<std::uint64_t> throttledPeriods, throttledUs;

    // Returns false for a known key whose value does not read; unknown keys, such as the
    // conditions', give true. A repeated key overwrites the earlier value.
    bool Read(std::string_view key, std::string_view value)
    {
        const auto optional = [&value](auto &field) {
            typename std::remove_reference_t<decltype(field)>::value_type read{};
            const bool good = fromText(value, read);
            field = read;
            return good;
        };
        // Marks the figure as seen even before reading it, so that SliceFromLine can tell which
        // required keys never came.
        const auto flagged = [&value](auto &field, bool &seen, int base = 10) {
            seen = true;
            return fromText(value, field, base);
        };
        if (key == kStart)
            return flagged(slice.startSeconds, start);
        if (key == kSeconds)
            return flagged(slice.seconds, seconds);
        if (key == kKwips)
            return flagged(slice.kwips, kwips);
        if (key == kRuns)
            return flagged(slice.runs, runs);
        // Exactly 16 hexadecimal digits, as DigestText writes them.
        if (key == kAnswer)
            return value.size() == 16 && flagged(slice.answer, answer, 16);
        if (key == kThrottledPeriods)
            return optional(throttledPeriods);
        if (key == kThrottledUs)
            return optional(throttledUs);
        if (key == kBelowTop)
            return optional(slice.clockBelowTopPercent);
        return true;
    }
};

} // namespace

std::string SliceToLine(const SustainedSlice &slice)
{
    std::string line = std::string(kStart) + "=" + toText(slice.startSeconds) + " " +
                       std::string(kSeconds) + "=" + toText(slice.seconds) + " " +
                       std::string(kKwips) + "=" + toText(slice.kwips) + " " + std::string(kRuns) +
                       "=" + toText(slice.runs) + " " + std::string(kAnswer) + "=" +
                       DigestText(slice.answer);
    if (slice.quota)
        line += " " + std::string(kThrottledPeriods) + "=" + toText(slice.quota->throttledPeriods) +
                " " + std::string(kThrottledUs) + "=" + toText(slice.quota->throttledUs);
    if (slice.clockBelowTopPercent)
        line += " " + std::string(kBelowTop) + "=" + toText(*slice.clockBelowTopPercent);
    return line + " " + ConditionsToLine(slice.conditions);
}

std::optional<SustainedSlice> SliceFromLine(std::string_view line)
{
    Figures figures;
    for (std::string_view rest = line; !rest.empty();) {
        // With no blank left, find gives npos and the pair runs to the end. For "runs=3
        // kwips=1.5", end is 6, the pair is "runs=3" and rest becomes "kwips=1.5".
        const auto end = std::min(rest.find(' '), rest.size());
        const std::string_view pair = rest.substr(0, end);
        // Two blanks in a row, or one at the start, leave an empty pair without '=', which fails
        // the line.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos ||
            !figures.Read(pair.substr(0, equals), pair.substr(equals + 1)))
            return std::nullopt;
    }
    auto conditions = ConditionsFromLine(line);
    // The writer puts the two quota counters in together or not at all, so one without the other
    // fails the line.
    if (!conditions || !figures.start || !figures.seconds || !figures.kwips || !figures.runs ||
        !figures.answer || figures.throttledPeriods.has_value() != figures.throttledUs.has_value())
        return std::nullopt;
    SustainedSlice slice = std::move(figures.slice);
    if (figures.throttledPeriods)
        slice.quota = CgroupThrottling{*figures.throttledPeriods, *figures.throttledUs};
    slice.conditions = std::move(*conditions);
    return slice;
}

} // namespace cpugauge
