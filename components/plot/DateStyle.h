#pragma once

#include <cstdint>
#include <string>

namespace cpugauge {

// How the user writes a date and a time of day, read once at start-up like the number separators.
struct DateStyle {
    // The user's short date, in the notation Qt and Windows give it: d, dd, M, MM, yy, yyyy, text
    // in single quotes, and other characters as they stand. A pattern with anything else (a
    // month's name, an era) is not followed: the date is then written yyyy-MM-dd.
    std::string shortDate = "yyyy-MM-dd";
    bool twelveHour = false; // "2:05 PM" rather than "14:05"
    // The user's time zone, as its offset from UTC at the latest run: a plot across a change to
    // or from summer time is an hour off on one side of it.
    int utcOffsetMinutes = 0;
};

// The day of the moment timeMs (since 1970, UTC) in the user's short date.
std::string DateText(std::int64_t timeMs, const DateStyle &style);
// Its time of day: hours and minutes, and the seconds if asked for.
std::string TimeText(std::int64_t timeMs, const DateStyle &style, bool seconds);

} // namespace cpugauge
