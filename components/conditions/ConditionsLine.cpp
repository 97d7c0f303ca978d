/*
 * Writes Conditions to one text line of key=value pairs and reads them back, and does the same for
 * OtherSamples with two counts in front. visitFields lists the plain fields once, so the writer
 * and the reader cannot drift apart on keys or types. The frequency fields are handled by hand,
 * outside that list, in both directions. Numbers pass through to_chars and from_chars, so the text
 * does not depend on the locale.
 */
#include "conditions/ConditionsLine.h"

#include <charconv>
#include <cstdint>

namespace cpugauge {

namespace {

// Each field once, for writing and for reading.
template <class C, class Visitor> void visitFields(C &c, Visitor &&visit)
{
    visit("elapsed_ms", c.elapsedMs);
    visit("cpu_before", c.cpuBefore);
    visit("cpu_after", c.cpuAfter);
    visit("other_runnable", c.otherRunnable);
    visit("other_runnable_throughout", c.otherRunnableThroughout);
    visit("own_runnable_beside", c.ownRunnableBeside);
    visit("other_cpu_percent", c.otherCpuPercent);
    visit("steal_percent", c.stealPercent);
    visit("own_cpu_percent", c.ownCpuPercent);
    visit("run_queue_wait_percent", c.runQueueWaitPercent);
    visit("pressure_percent", c.pressurePercent);
    visit("sibling_busy_percent", c.siblingBusyPercent);
    visit("clock_fall_percent", c.clockFallPercent);
    visit("throttle_events", c.throttleEvents);
    visit("boost", c.boost);
    visit("temperature_c", c.temperatureC);
}

template <class T> std::string toText(T value)
{
    // Booleans are written as "1" or "0" and read back only from those two texts.
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "1" : "0";
    } else {
        char buffer[64];
        // For a double, to_chars gives the shortest text that reads back to the same value.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    }
}

template <class T> bool fromText(std::string_view text, T &value)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (text != "0" && text != "1")
            return false;
        value = text == "1";
        return true;
    } else {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be consumed: "12x" or "" is refused.
        return error == std::errc() && end == text.data() + text.size();
    }
}

// Gives the inner type of an optional, so the reader can parse into a plain value before storing
// it.
template <class T> struct Unwrapped {
    using type = T;
};
template <class T> struct Unwrapped<std::optional<T>> {
    using type = T;
};

} // namespace

std::string ConditionsToLine(const Conditions &conditions)
{
    std::string line;
    const auto put = [&line](const char *key, const std::string &value) {
        // Pairs are separated by single blanks, with no blank before the first.
        line += (line.empty() ? "" : " ") + std::string(key) + "=" + value;
    };
    visitFields(conditions, [&](const char *key, const auto &field) {
        if constexpr (requires { field.has_value(); }) {
            if (field)
                put(key, toText(*field));
        } else {
            // elapsedMs is not optional, so it is always written; the line is therefore never
            // empty.
            put(key, toText(field));
        }
    });
    if (const auto &frequency = conditions.frequency) {
        if (frequency->currentMHz)
            put("frequency_mhz", toText(*frequency->currentMHz));
        if (frequency->minMHz)
            put("min_frequency_mhz", toText(*frequency->minMHz));
        if (frequency->maxMHz)
            put("max_frequency_mhz", toText(*frequency->maxMHz));
        // A governor holding a blank, '=' or newline would split the line wrongly, so it is left
        // out.
        if (frequency->governor && frequency->governor->find_first_of(" =\n") == std::string::npos)
            put("governor", *frequency->governor);
    }
    return line;
}

std::optional<Conditions> ConditionsFromLine(std::string_view line)
{
    Conditions conditions;
    CpuFrequency frequency;
    bool hasFrequency = false;
    while (!line.empty()) {
        // When there is no blank, find returns npos and the last pair runs to the end. Two blanks
        // in a row make an empty pair, which has no '=' and so refuses the line.
        const auto end = std::min(line.find(' '), line.size());
        const std::string_view pair = line.substr(0, end);
        line.remove_prefix(std::min(end + 1, line.size()));
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value = pair.substr(equals + 1);

        bool known = false, good = true;
        visitFields(conditions, [&](const char *name, auto &field) {
            // A key that appears twice keeps its last value.
            if (known || key != name)
                return;
            known = true;
            typename Unwrapped<std::remove_reference_t<decltype(field)>>::type read{};
            good = fromText(value, read);
            if (good)
                field = read;
        });
        const auto mhz = [&](std::optional<double> &field) {
            double read = 0;
            good = fromText(value, read);
            // The field is set even on a bad value, but good is then false and the whole line is
            // refused below.
            field = read;
            hasFrequency = known = true;
        };
        if (!known && key == "frequency_mhz")
            mhz(frequency.currentMHz);
        else if (!known && key == "min_frequency_mhz")
            mhz(frequency.minMHz);
        else if (!known && key == "max_frequency_mhz")
            mhz(frequency.maxMHz);
        else if (!known && key == "governor" && !value.empty()) {
            frequency.governor = std::string(value);
            hasFrequency = true;
        }
        if (!good)
            return std::nullopt;
    }
    // The frequency is attached only if at least one of its keys was read.
    if (hasFrequency)
        conditions.frequency = frequency;
    return conditions;
}

std::string OtherSamplesToLine(const OtherSamples &others)
{
    return toText(others.count) + " " + toText(others.disturbed) + " " +
           ConditionsToLine(others.conditions);
}

std::optional<OtherSamples> OtherSamplesFromLine(std::string_view line)
{
    OtherSamples others;
    // Each count must be followed by a blank and be zero or more. Example: "5 2 elapsed_ms=3"
    // gives 5 samples, 2 of them disturbed.
    for (int *count : {&others.count, &others.disturbed}) {
        const auto blank = line.find(' ');
        if (blank == std::string_view::npos || !fromText(line.substr(0, blank), *count) ||
            *count < 0)
            return std::nullopt;
        line.remove_prefix(blank + 1);
    }
    auto conditions = ConditionsFromLine(line);
    // More disturbed samples than samples refuses the line.
    if (!conditions || others.disturbed > others.count)
        return std::nullopt;
    others.conditions = std::move(*conditions);
    return others;
}

} // namespace cpugauge
