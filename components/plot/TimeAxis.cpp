#include "plot/TimeAxis.h"

#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace cpugauge {

namespace {

constexpr std::int64_t kSecondMs = 1000, kMinuteMs = 60 * kSecondMs, kHourMs = 60 * kMinuteMs,
                       kDayMs = 24 * kHourMs;
// More dates than this crowd the window at its narrowest.
constexpr std::size_t kMostTimeTicks = 6;

enum class Shown { Seconds, Minutes, Date };

// A tick every ms milliseconds, counted from phaseMs, or on the first of every months-th month.
struct TimeStep {
    std::int64_t ms = 0;
    std::int64_t phaseMs = 0;
    int months = 0;
    Shown shown = Shown::Date;
};

constexpr TimeStep kStepsWithinADay[] = {
    {kSecondMs, 0, 0, Shown::Seconds},      {2 * kSecondMs, 0, 0, Shown::Seconds},
    {5 * kSecondMs, 0, 0, Shown::Seconds},  {10 * kSecondMs, 0, 0, Shown::Seconds},
    {15 * kSecondMs, 0, 0, Shown::Seconds}, {30 * kSecondMs, 0, 0, Shown::Seconds},
    {kMinuteMs, 0, 0, Shown::Minutes},      {2 * kMinuteMs, 0, 0, Shown::Minutes},
    {5 * kMinuteMs, 0, 0, Shown::Minutes},  {10 * kMinuteMs, 0, 0, Shown::Minutes},
    {15 * kMinuteMs, 0, 0, Shown::Minutes}, {30 * kMinuteMs, 0, 0, Shown::Minutes},
    {kHourMs, 0, 0, Shown::Minutes},        {2 * kHourMs, 0, 0, Shown::Minutes},
    {3 * kHourMs, 0, 0, Shown::Minutes},    {6 * kHourMs, 0, 0, Shown::Minutes},
    {12 * kHourMs, 0, 0, Shown::Minutes},
};

// Weeks start on a Monday: 5 January 1970 was one.
constexpr TimeStep kStepsAcrossDays[] = {
    {kDayMs, 0, 0, Shown::Date},
    {2 * kDayMs, 0, 0, Shown::Date},
    {7 * kDayMs, 4 * kDayMs, 0},
    {0, 0, 1},
    {0, 0, 2},
    {0, 0, 3},
    {0, 0, 6},
    {0, 0, 12},
    {0, 0, 24},
    {0, 0, 60},
    {0, 0, 120},
    {0, 0, 240},
    {0, 0, 600},
    {0, 0, 1200},
};

// The first multiple of step at or after from.
std::int64_t firstMultiple(std::int64_t from, std::int64_t step)
{
    const std::int64_t past = (from % step + step) % step;
    return past == 0 ? from : from + step - past;
}

// The first of the month counted from year 0, in milliseconds since 1970.
std::int64_t monthStart(std::int64_t month)
{
    using namespace std::chrono;
    const year_month_day first{year{static_cast<int>(month / 12)},
                               std::chrono::month{static_cast<unsigned>(month % 12 + 1)}, day{1}};
    return duration_cast<milliseconds>(sys_days{first}.time_since_epoch()).count();
}

std::int64_t monthOf(std::int64_t timeMs)
{
    using namespace std::chrono;
    const year_month_day date{floor<days>(sys_time<milliseconds>{milliseconds{timeMs}})};
    return std::int64_t{static_cast<int>(date.year())} * 12 + static_cast<unsigned>(date.month()) -
           1;
}

// The step's ticks from low to high, both on the user's clock; none when there are too many.
std::optional<std::vector<std::int64_t>> ticksOf(const TimeStep &step, std::int64_t low,
                                                 std::int64_t high)
{
    std::vector<std::int64_t> ticks;
    const auto add = [&](std::int64_t at) {
        ticks.push_back(at);
        return ticks.size() <= kMostTimeTicks;
    };
    if (step.months == 0) {
        for (std::int64_t at = firstMultiple(low - step.phaseMs, step.ms) + step.phaseMs;
             at <= high; at += step.ms)
            if (!add(at))
                return std::nullopt;
        return ticks;
    }
    std::int64_t month = monthOf(low);
    if (monthStart(month) < low)
        ++month;
    for (month = firstMultiple(month, step.months); monthStart(month) <= high; month += step.months)
        if (!add(monthStart(month)))
            return std::nullopt;
    return ticks;
}

std::string tickLabel(std::int64_t timeMs, Shown shown, const DateStyle &style)
{
    return shown == Shown::Date ? DateText(timeMs, style)
                                : TimeText(timeMs, style, shown == Shown::Seconds);
}

std::string timeTitle(std::int64_t firstMs, std::int64_t lastMs, const DateStyle &style)
{
    const std::string first = DateText(firstMs, style), last = DateText(lastMs, style);
    return "Time (" + first + (last == first ? "" : " to " + last) + ")";
}

} // namespace

PlotAxis TimeAxis(std::int64_t firstMs, std::int64_t lastMs, const DateStyle &style)
{
    const std::int64_t span = lastMs - firstMs;
    std::int64_t low = firstMs - span * 3 / 100, high = lastMs + span * 3 / 100;
    if (high - low < kMinuteMs) {
        low = firstMs + span / 2 - kMinuteMs / 2;
        high = low + kMinuteMs;
    }
    const bool withinADay = span < kDayMs;
    PlotAxis axis;
    axis.title = withinADay ? timeTitle(firstMs, lastMs, style) : "Date";
    axis.low = static_cast<double>(low);
    axis.high = static_cast<double>(high);
    // Round on the user's clock: midnight, the hour, the first of the month are theirs.
    const std::int64_t offset = std::int64_t{style.utcOffsetMinutes} * kMinuteMs;
    const std::span<const TimeStep> steps =
        withinADay ? std::span<const TimeStep>(kStepsWithinADay) : kStepsAcrossDays;
    for (const TimeStep &step : steps) {
        const auto ticks = ticksOf(step, low + offset, high + offset);
        if (!ticks)
            continue;
        for (const std::int64_t local : *ticks) {
            std::string label = tickLabel(local - offset, step.shown, style);
            // A date written without its day names several days alike.
            if (axis.ticks.empty() || axis.ticks.back().label != label)
                axis.ticks.push_back({static_cast<double>(local - offset), std::move(label)});
        }
        break;
    }
    return axis;
}

} // namespace cpugauge
