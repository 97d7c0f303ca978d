/*
 * Interprets what the speed host wrote. Only the last non-empty line counts, and its prefix
 * selects the outcome: a number, a load failure, a thrown exception or a missing symbol. The text
 * after the prefix becomes the detail.
 */
#include "SpeedHost.h"

#include <charconv>

namespace cpugauge::SpeedHost {

std::string_view LastLine(std::string_view output)
{
    // Trailing CR and LF are cut first. Output ending in a newline, even a Windows "\r\n", then
    // still yields its last real line. For example, "a\r\nb\r\n" gives "b".
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.remove_suffix(1);
    const auto lineStart = output.find_last_of('\n');
    return lineStart == std::string_view::npos ? output : output.substr(lineStart + 1);
}

Result ParseReply(std::string_view output)
{
    const std::string_view line = LastLine(output);

    Result result;
    if (line.starts_with(kValueReply)) {
        const std::string_view number = line.substr(kValueReply.size());
        std::uint16_t value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole rest of the line must be a number that fits 16 bits. Otherwise it falls
        // through to "gave no result".
        if (error == std::errc() && end == number.data() + number.size() && !number.empty()) {
            result.outcome = Result::Outcome::Value;
            result.value = value;
            return result;
        }
    } else if (line.starts_with(kLoadReply)) {
        result.outcome = Result::Outcome::LoadFailed;
        result.detail = line.substr(kLoadReply.size());
        return result;
    } else if (line.starts_with(kThrownReply)) {
        // The outcome stays the Result's default. Only the detail marks this as an exception.
        result.detail = "threw an exception: " + std::string(line.substr(kThrownReply.size()));
        return result;
    } else if (line.starts_with(kSymbolReply)) {
        result.outcome = Result::Outcome::SymbolMissing;
        result.detail = line.substr(kSymbolReply.size());
        return result;
    }
    result.detail = "gave no result";
    return result;
}

} // namespace cpugauge::SpeedHost
