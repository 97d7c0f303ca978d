/*
 * Runs the speed host as a child process and turns its output and ending into a Result. Run starts
 * the host with each plug-in's path and DEVICE:INODE from Arguments. It reads until the host ends
 * or the deadline passes, kills it, passes its standard error on escaped, and hands the kept
 * output to Conclude. Conclude judges the ending and the last line, and only for a clean end lets
 * ParseReply read the reply. StepOf names the last reported step either way.
 */
#include "speed/SpeedHost.h"

#include "base/EscapedText.h"
#include "conditions/ConditionsLine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace cpugauge::SpeedHost {

namespace {
// Accepts only when all of a non-empty text is one number, so '12x', '' and values above the
// largest uint64_t fail.
bool parseNumber(std::string_view text, std::uint64_t &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// What the host wrote to standard error, passed on as it wrote it, but never a control sequence.
void passOnErrors(const ChildProcess &host)
{
    const std::string_view kept = host.Errors();
    std::string shown;
    // Each line is escaped on its own; a trailing newline adds no empty line, and an unterminated
    // last line still gets one.
    for (std::size_t start = 0; start < kept.size();) {
        const auto end = std::min(kept.find('\n', start), kept.size());
        shown += EscapedText(kept.substr(start, end - start), Backslashes::Kept) + "\n";
        start = end + 1;
    }
    if (host.ErrorsLeftOut())
        shown += "(" + std::to_string(host.ErrorsLeftOut()) +
                 " more bytes from the speed host left out)\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fflush(stderr);
}

Result cannotStart(const std::filesystem::path &host, const std::string &why)
{
    Result result;
    result.outcome = Result::Outcome::LoadFailed;
    result.detail = "cannot start " + host.string() + ": " + why;
    return result;
}

} // namespace

Result Run(const std::filesystem::path &host, const std::vector<TrustedFile> &plugins,
           std::chrono::milliseconds timeout)
{
    const auto start = Clock::now();
    const auto deadline = start + timeout;
    ChildProcess::Options options = Containment();
    // Output keeps its last bytes, where the reply line is; errors keep their first bytes.
    options.output = {ChildProcess::Kept::Part::Last, kKeptOutput};
    options.errors = ChildProcess::Kept{ChildProcess::Kept::Part::First, kKeptErrors};
    ChildProcess child;
    if (const std::string why = child.Start(host, Arguments(plugins), options, deadline);
        !why.empty())
        return cannotStart(host, why);
    const bool finished = child.ReadUntilEnded(deadline);
    // Whatever the host started goes with it, finished or not.
    child.Kill();
    passOnErrors(child);
    Result result;
    if (finished) {
        const ChildProcess::Ending ending = HostEnding(child);
        result = Conclude(child.Output(), ending.crash, ending.status);
    } else {
        // A timeout becomes the ending, so Conclude never parses a reply: the result is Failed, or
        // LoadFailed when the last line is a loading mark.
        result = Conclude(child.Output(), TimeoutText(timeout), 0);
    }
    result.waited = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - start);
    return result;
}

// A plug-in on device 2049 with inode 77 adds its path string, then '2049:77'.
std::vector<std::string> Arguments(const std::vector<TrustedFile> &plugins)
{
    std::vector<std::string> arguments;
    for (const auto &plugin : plugins) {
        arguments.push_back(plugin.path.string());
        arguments.push_back(std::to_string(plugin.device) + ":" + std::to_string(plugin.inode));
    }
    return arguments;
}

// Splits at the first colon: '2049:77' gives device 2049 and inode 77, while '2049', ':77' or
// '2049:7x' give nullopt.
std::optional<TrustedFile> PluginOf(std::string_view path, std::string_view identity)
{
    const auto colon = identity.find(':');
    TrustedFile file{std::filesystem::path(path), 0, 0};
    if (colon == std::string_view::npos || !parseNumber(identity.substr(0, colon), file.device) ||
        !parseNumber(identity.substr(colon + 1), file.inode))
        return std::nullopt;
    return file;
}

// 5000 ms gives '5 seconds'; 5500 ms gives '5500 ms'.
std::string TimeoutText(std::chrono::milliseconds timeout)
{
    if (timeout.count() % 1000 == 0)
        return "did not return within " + std::to_string(timeout.count() / 1000) + " seconds";
    return "did not return within " + std::to_string(timeout.count()) + " ms";
}

// Trailing CR and LF are stripped first, so 'a\nspeed 12\r\n' gives 'speed 12'; the result is a
// view into output, which callers use to cut off the text before it.
std::string_view LastLine(std::string_view output)
{
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.remove_suffix(1);
    const auto lineStart = output.find_last_of('\n');
    return lineStart == std::string_view::npos ? output : output.substr(lineStart + 1);
}

std::string StepOf(std::string_view output)
{
    std::string_view plugin;
    bool calling = false;
    // Walks the lines from the end, noting any calling mark, and stops at the nearest loading
    // line, which names the plug-in.
    while (!output.empty()) {
        const std::string_view line = LastLine(output);
        if (line == kCallingMark) {
            calling = true;
        } else if (line.starts_with(kLoadingMark)) {
            plugin = line.substr(kLoadingMark.size());
            break;
        }
        // Cuts output where the line began; LastLine skips the newlines left at the end, so the
        // next pass sees the previous line.
        output = output.substr(0, line.data() - output.data());
    }
    if (calling)
        return std::string(kCallingMark) + (plugin.empty() ? "" : " in " + std::string(plugin));
    return plugin.empty() ? std::string() : std::string(kLoadingMark) + std::string(plugin);
}

Result ParseReply(std::string_view output)
{
    const std::string_view line = LastLine(output);

    Result result;
    // A 'speed' line whose number is not a whole 16-bit value, such as 'speed 70000', falls
    // through to 'gave no result'.
    if (line.starts_with(kValueReply)) {
        const std::string_view number = line.substr(kValueReply.size());
        std::uint16_t value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc() && end == number.data() + number.size() && !number.empty()) {
            result.outcome = Result::Outcome::Value;
            result.value = value;
            const auto lineBefore = [&output](std::string_view next) {
                return LastLine(output.substr(0, next.data() - output.data()));
            };
            // Conditions count only on the line right before the value, and others only on the
            // line right before conditions.
            const std::string_view before = lineBefore(line);
            if (before.starts_with(kConditionsLine))
                result.conditions = ConditionsFromLine(before.substr(kConditionsLine.size()));
            const std::string_view others = lineBefore(before);
            if (result.conditions && others.starts_with(kOthersLine))
                result.others = OtherSamplesFromLine(others.substr(kOthersLine.size()));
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
    // Without a crash or timeout, a nonzero status or a step mark as the last line still counts as
    // an ending, e.g. exit status 0 right after 'calling Speed'.
    if (ending.empty() && (status != 0 || step == kCallingMark || step.starts_with(kLoadingMark)))
        ending = "ended its process with exit status " + std::to_string(status);
    Result result;
    if (ending.empty()) {
        result = ParseReply(output);
        result.step = StepOf(output);
        return result;
    }
    result.step = StepOf(output);
    // An ending while loading is LoadFailed, which Read reports as 'Cannot load'; any other ending
    // stays Failed.
    if (step.starts_with(kLoadingMark)) {
        result.outcome = Result::Outcome::LoadFailed;
        result.detail = ending + " while " + std::string(step);
    } else {
        result.detail = std::move(ending);
    }
    return result;
}

} // namespace cpugauge::SpeedHost
