#include "speed/SpeedHost.h"

#include "conditions/ConditionsLine.h"

#include <charconv>
#include <string>

namespace cpugauge::SpeedHost {

std::string_view LastLine(std::string_view output)
{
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
        if (error == std::errc() && end == number.data() + number.size() && !number.empty()) {
            result.outcome = Result::Outcome::Value;
            result.value = value;
            const std::string_view before = LastLine(output.substr(0, line.data() - output.data()));
            if (before.starts_with(kConditionsLine))
                result.conditions = ConditionsFromLine(before.substr(kConditionsLine.size()));
            return result;
        }
    } else if (line.starts_with(kLoadReply)) {
        result.outcome = Result::Outcome::LoadFailed;
        result.detail = line.substr(kLoadReply.size());
        return result;
    } else if (line.starts_with(kThrownReply)) {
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

Result Conclude(std::string_view output, std::string ending, int status)
{
    // Ending in a step rather than after the reply, even with status 0, is the plug-in's exit.
    const std::string_view step = LastLine(output);
    if (ending.empty() && (status != 0 || step == kCallingMark || step.starts_with(kLoadingMark)))
        ending = "ended its process with exit status " + std::to_string(status);
    if (ending.empty())
        return ParseReply(output);
    Result result;
    if (step.starts_with(kLoadingMark)) {
        result.outcome = Result::Outcome::LoadFailed;
        result.detail = ending + " while " + std::string(step);
    } else {
        result.detail = std::move(ending);
    }
    return result;
}

} // namespace cpugauge::SpeedHost
