#pragma once

#include "conditions/Conditions.h"
#include "conditions/SampledFigure.h"
#include "process/ChildProcess.h"
#include "speed/TrustedFile.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The speed plug-in runs in a child process, the host program installed beside it: a plug-in
// that crashes, exits, hangs or throws takes only the host down, never the program. The host
// loads the first of the given plug-in paths that opens, calls Speed and writes one reply line
// as its last output; the parent reads it. The host runs as a ChildProcess, contained as each
// platform allows (SpeedHostPosix.cpp, one file per other platform).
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
// Written right before the value: the conditions it is judged by, read in the host, where the
// work ran (ConditionsLine.h): those of the sample it was made of, where the plug-in told its
// samples apart (SpeedPlugin.h), or of the whole call.
inline constexpr std::string_view kConditionsLine = "conditions ";
// Right before those, where the plug-in told its samples apart: the samples the value was not
// made of.
inline constexpr std::string_view kOthersLine = "others ";

// Long enough for a plug-in on an emulated or sanitized build, short enough to give up on one
// that never returns. It bounds the whole call: start, reply and end.
inline constexpr std::chrono::seconds kTimeout{5};
// Only the end of the host's output matters: a plug-in that prints without end cannot grow it.
inline constexpr std::size_t kKeptOutput = 4096;
// What the host writes to standard error is passed on, escaped, up to this much.
inline constexpr std::size_t kKeptErrors = 4096;

using Clock = ChildProcess::Clock;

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
    std::optional<OtherSamples> others;   // with those, where the plug-in told its samples apart
    std::string detail;
    // The last step the host reported ("loading PATH", "calling Speed in PATH"), empty when it
    // reported none, and how long the parent waited for it from the start.
    std::string step;
    std::chrono::milliseconds waited{0};
};

// The host program's file name on this platform.
const char *FileName();

// Starts the host with the checked plug-ins, waits for its reply and its end at most timeout,
// and ends it, with everything it started, when it is done or the time is up.
Result Run(const std::filesystem::path &host, const std::vector<TrustedFile> &plugins,
           std::chrono::milliseconds timeout);

// The host's arguments: for each plug-in its path and "DEVICE:INODE", in order.
std::vector<std::string> Arguments(const std::vector<TrustedFile> &plugins);
// The inverse for one plug-in; nullopt when identity is not "DEVICE:INODE".
std::optional<TrustedFile> PluginOf(std::string_view path, std::string_view identity);

// "did not return within 5 seconds".
std::string TimeoutText(std::chrono::milliseconds timeout);

// The last step the host's output reports, with the plug-in it was in (Result::step).
std::string StepOf(std::string_view output);
// The last non-empty line of the host's output.
std::string_view LastLine(std::string_view output);
// The reply in the host's whole output (its last line, and before a value the conditions line and
// the others line before that); Failed when there is none.
Result ParseReply(std::string_view output);
// What the host's output and its end tell together. ending says how it ended where that was not
// an exit of its own (a crash, the time running out), and is empty otherwise; status is then its
// exit status.
Result Conclude(std::string_view output, std::string ending, int status);

// The platform's part of Run (SpeedHostPosix.cpp, one file per other platform): how the host is
// contained, and how it ended once killed.
ChildProcess::Options Containment();
ChildProcess::Ending HostEnding(ChildProcess &host);

} // namespace cpugauge::SpeedHost
