#pragma once

#include "conditions/Conditions.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The speed plug-in runs in a child process, the host program installed beside it: a plug-in
// that crashes, exits, hangs or throws takes only the host down, never the program. The host
// loads the first of the given plug-in paths that opens, calls Speed and writes one reply line
// as its last output; the parent reads it (SpeedHostPosix.cpp, one file per other platform).
namespace cpugauge::SpeedHost {

// Written before loading each path and before calling Speed: a host that ends without a reply
// tells by the last one which step it was in.
inline constexpr std::string_view kLoadingMark = "loading ";
inline constexpr std::string_view kCallingMark = "calling Speed";
// The host's reply lines: the value, or the step that failed with the loader's reason.
inline constexpr std::string_view kValueReply = "speed ";
inline constexpr std::string_view kLoadReply = "load ";
inline constexpr std::string_view kSymbolReply = "symbol ";
inline constexpr std::string_view kThrownReply = "threw ";
// Written right before the value: the conditions of the Speed call, read in the host around it,
// where the work ran (ConditionsLine.h).
inline constexpr std::string_view kConditionsLine = "conditions ";

// Long enough for a plug-in on an emulated or sanitized build, short enough to give up on one
// that never returns.
inline constexpr std::chrono::seconds kTimeout{5};

struct Result {
    enum class Outcome {
        Value,         // value holds what Speed returned
        LoadFailed,    // no plug-in would load, or the host would not start or ended while
                       // loading; detail says why
        SymbolMissing, // the plug-in has no Speed; detail holds the loader's reason
        Failed,        // Speed threw, or the host crashed, exited, timed out or gave no reply;
                       // detail says which
    };
    Outcome outcome = Outcome::Failed;
    std::uint16_t value = 0;
    std::optional<Conditions> conditions; // with a value, where the host could read them
    std::string detail;
};

// The host program's file name on this platform.
const char *FileName();

// Starts the host with the plug-in paths, waits for its reply at most timeout, and ends it
// when the time is up.
Result Run(const std::filesystem::path &host, const std::vector<std::filesystem::path> &plugins,
           std::chrono::milliseconds timeout);

// The last non-empty line of the host's output.
std::string_view LastLine(std::string_view output);
// The reply in the host's whole output (its last line, and the conditions line before a value);
// Failed when there is none.
Result ParseReply(std::string_view output);
// What the host's output and its end tell together. ending says how it ended where that was not
// an exit of its own (a crash, the time running out), and is empty otherwise; status is then its
// exit status.
Result Conclude(std::string_view output, std::string ending, int status);

} // namespace cpugauge::SpeedHost
