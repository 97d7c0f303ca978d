/*
 * Turns a moment in milliseconds since 1970 (UTC) into the user's date and time text. localMoment
 * shifts it by the style's UTC offset and splits it into calendar fields with std::chrono.
 * DateText parses the short-date pattern into pieces and writes each one; a pattern it cannot
 * follow is replaced by the default DateStyle's pattern. TimeText writes hours and minutes,
 * optionally seconds, in 24-hour or 12-hour form.
 */
#include "plot/DateStyle.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace cpugauge {

namespace {

// A moment on the user's calendar and clock.
struct LocalMoment {
    int year = 0;
    unsigned month = 0, day = 0;
    long hour = 0, minute = 0, second = 0;
};

LocalMoment localMoment(std::int64_t timeMs, const DateStyle &style)
{
    using namespace std::chrono;
    // The offset is added before the day is cut off, so 23:30 UTC with an offset of 60 minutes
    // lands at 00:30 on the next day.
    const sys_time<milliseconds> local{
        milliseconds{timeMs + std::int64_t{style.utcOffsetMinutes} * 60'000}};
    // floor rounds toward earlier days, so a moment before 1970 still gets its own day and a
    // non-negative time of day.
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{floor<seconds>(local - day)};
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<long>(time.hours().count()),
            static_cast<long>(time.minutes().count()),
            static_cast<long>(time.seconds().count())};
}

std::string padded(long value, std::size_t width)
{
    std::string text = std::to_string(value);
    // Pads with leading zeros up to width and never shortens: padded(7, 2) is "07", padded(2024,
    // 2) stays "2024".
    return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

// A piece of a short date: a field ('d', 'M' or 'y' written `width` letters wide) or text.
struct DatePiece {
    char field = 0;
    std::size_t width = 0;
    std::string text;
};

bool asciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The text in quotes that starts at `at`, past its closing quote; "''" inside is a quote.
std::optional<std::string> quotedText(std::string_view pattern, std::size_t &at)
{
    std::string text;
    // Starts on the opening quote and steps past it; on success at ends just past the closing
    // quote, so 'o''clock' yields o'clock. Without a closing quote the result is nullopt.
    for (++at; at < pattern.size(); ++at) {
        if (pattern[at] != '\'') {
            text += pattern[at];
        } else if (at + 1 < pattern.size() && pattern[at + 1] == '\'') {
            text += '\'';
            ++at;
        } else {
            ++at;
            return text;
        }
    }
    return std::nullopt;
}

// The pattern's pieces; none for a pattern this cannot follow.
std::optional<std::vector<DatePiece>> datePieces(std::string_view pattern)
{
    std::vector<DatePiece> pieces;
    for (std::size_t at = 0; at < pattern.size();) {
        const char c = pattern[at];
        // Tested before the single quote: quotedText would read "''" as an empty quoted text
        // rather than a quote.
        if (pattern.substr(at, 2) == "''") {
            pieces.push_back({0, 0, "'"});
            at += 2;
        } else if (c == '\'') {
            auto text = quotedText(pattern, at);
            if (!text)
                return std::nullopt;
            pieces.push_back({0, 0, std::move(*text)});
        } else if (asciiLetter(c)) {
            // The whole run of one letter is one field: "dd.MM.yyyy" gives d of width 2, ".", M of
            // width 2, ".", y of width 4.
            const std::size_t end = pattern.find_first_not_of(c, at);
            const std::size_t width = (end == std::string_view::npos ? pattern.size() : end) - at;
            // Only yy, yyyy, d, dd, M and MM are accepted; "yyy", "MMM" or any other letter
            // rejects the whole pattern.
            const bool known =
                c == 'y' ? width == 2 || width == 4 : (c == 'd' || c == 'M') && width <= 2;
            if (!known)
                return std::nullopt;
            pieces.push_back({c, width, {}});
            at += width;
        } else {
            pieces.push_back({0, 0, std::string(1, c)});
            ++at;
        }
    }
    return pieces;
}

std::string fieldText(const DatePiece &piece, const LocalMoment &moment)
{
    switch (piece.field) {
    case 'd':
        return padded(moment.day, piece.width);
    case 'M':
        return padded(moment.month, piece.width);
    case 'y':
        // The double modulo keeps a two-digit year within 0 to 99 even for a negative year; 2024
        // gives "24".
        return piece.width == 2 ? padded((moment.year % 100 + 100) % 100, 2)
                                : padded(moment.year, 4);
    }
    // A text piece has field 0 and is written as it stands.
    return piece.text;
}

} // namespace

std::string DateText(std::int64_t timeMs, const DateStyle &style)
{
    auto pieces = datePieces(style.shortDate);
    // The default pattern is known to parse, so pieces is set after this.
    if (!pieces)
        pieces = datePieces(DateStyle{}.shortDate);
    const LocalMoment moment = localMoment(timeMs, style);
    std::string text;
    for (const DatePiece &piece : *pieces)
        text += fieldText(piece, moment);
    return text;
}

std::string TimeText(std::int64_t timeMs, const DateStyle &style, bool seconds)
{
    const LocalMoment moment = localMoment(timeMs, style);
    std::string text =
        style.twelveHour ? std::to_string((moment.hour + 11) % 12 + 1) : padded(moment.hour, 2);
    text += ":" + padded(moment.minute, 2);
    if (seconds)
        text += ":" + padded(moment.second, 2);
    if (style.twelveHour)
        text += moment.hour < 12 ? " AM" : " PM";
    return text;
}

} // namespace cpugauge
