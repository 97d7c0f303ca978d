/*
 * Implements the worker process's side of the line protocol and the sample line format that both
 * sides share. Run parses the processor number and pins the thread. Only after that does it build
 * the benchmark and the ConditionsProbe, say ready, and loop over input lines. A go line runs one
 * Whetstone between a before and an after snapshot and answers with SampleLine. A sustained line
 * streams slice lines and then done. Every error line is followed by the worker's exit with a
 * nonzero status. ParseSample is SampleLine's inverse, used on the parent's side.
 */
#include "cores/CoreWorker.h"

#include "conditions/ConditionsLine.h"
#include "conditions/ConditionsProbe.h"
#include "cores/Affinity.h"
#include "sustained/SustainedRun.h"
#include "sustained/SustainedSliceLine.h"
#include "whetstone/AnswerDigest.h"
#include "whetstone/Whetston.h"

#include <charconv>
#include <cstring>
#include <exception>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#endif

namespace cpugauge::CoreWorker {

namespace {

void say(std::FILE *out, std::string_view line)
{
    // Each line is flushed at once because the parent waits for every answer with a timeout; a
    // line left in the buffer would look like a silent worker.
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

bool readPositive(std::string_view text, double &figure)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), figure);
    // The whole text must be one number above zero: "2.5" passes, while "2.5s", "", "0", "-1" and
    // "nan" all fail.
    return error == std::errc() && end == text.data() + text.size() && figure > 0;
}

// The run's seconds and the slice's, from what follows kSustained.
std::optional<SustainedOptions> sustainedOptions(std::string_view words)
{
    // The newline that fgets keeps is stripped first; otherwise the slice seconds would end in
    // "\n" and fail readPositive. The text is then split at the first blank: "30 0.5" gives 30
    // seconds in slices of 0.5. A third word makes the second part fail.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r'))
        words.remove_suffix(1);
    SustainedOptions options;
    options.onTheClock = true;
    const auto blank = words.find(' ');
    if (blank == std::string_view::npos || !readPositive(words.substr(0, blank), options.seconds) ||
        !readPositive(words.substr(blank + 1), options.sliceSeconds))
        return std::nullopt;
    return options;
}

// Each slice a line as soon as it ends, so that the program shows it while the run goes on.
void runSustained(TWHETSTONE &whetstone, const ConditionsProbe &probe,
                  const SustainedOptions &options, std::FILE *out)
{
    // The callback receives all slices so far, and only the newest is sent, so each slice goes out
    // exactly once, as soon as it ends.
    SustainedRun(whetstone, probe).Run(options, [out](const std::vector<SustainedSlice> &slices) {
        say(out, std::string(kSlice) + SliceToLine(slices.back()));
    });
    say(out, kDone);
}

} // namespace

std::string SampleLine(const Sample &sample)
{
    char buffer[64];
    // Without a format, to_chars writes the shortest text that reads back to the same double, so
    // ParseSample recovers kwips exactly.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, sample.kwips).ptr;
    return std::string(kSample) + std::string(buffer, end) + ' ' + DigestText(sample.answer) + ' ' +
           ConditionsToLine(sample.conditions);
}

std::optional<Sample> ParseSample(std::string_view line)
{
    if (!line.starts_with(kSample))
        return std::nullopt;
    line.remove_prefix(kSample.size());
    // A line with no blank takes its whole rest as kwips. The reading must be above zero, which
    // also rejects NaN.
    const auto blank = std::min(line.find(' '), line.size());
    Sample sample;
    const auto [end, error] = std::from_chars(line.data(), line.data() + blank, sample.kwips);
    if (error != std::errc() || end != line.data() + blank || !(sample.kwips > 0))
        return std::nullopt;
    line.remove_prefix(std::min(blank + 1, line.size()));
    // The digest must be exactly 16 hexadecimal digits. from_chars reads at most 16 characters and
    // must stop at the sixteenth, and the next character, if there is one, must be a blank. A
    // shorter digest never reaches the sixteenth character and fails.
    constexpr std::size_t kDigits = 16;
    const auto [digestEnd, digestError] = std::from_chars(
        line.data(), line.data() + std::min(kDigits, line.size()), sample.answer, 16);
    if (digestError != std::errc() || digestEnd != line.data() + kDigits ||
        (line.size() > kDigits && line[kDigits] != ' '))
        return std::nullopt;
    // Whatever follows the digest's blank, possibly nothing, is left for ConditionsFromLine to
    // accept or reject.
    auto conditions = ConditionsFromLine(line.substr(std::min(kDigits + 1, line.size())));
    if (!conditions)
        return std::nullopt;
    sample.conditions = std::move(*conditions);
    return sample;
}

// Exit status is 2 for a bad processor number or bad sustained times, 1 for a refused pin or a
// thrown exception, and 0 when the input ends.
int Run(std::string_view cpuArgument, std::FILE *in, std::FILE *out)
{
#ifdef __linux__
    // A worker outlives no program that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    int cpu = -1;
    const auto [end, error] =
        std::from_chars(cpuArgument.data(), cpuArgument.data() + cpuArgument.size(), cpu);
    // "-1", "3x" and an empty argument are rejected before any pinning is tried.
    if (error != std::errc() || end != cpuArgument.data() + cpuArgument.size() || cpu < 0) {
        say(out, std::string(kError) + "not a processor number");
        return 2;
    }
    if (const std::string refused = PinToProcessor(cpu); !refused.empty()) {
        say(out, std::string(kError) + refused);
        return 1;
    }
    try {
        TWHETSTONE whetstone;
        const ConditionsProbe probe; // after pinning, so that it reads this processor
        // ready is said only after pinning, the benchmark and the probe have all succeeded, so the
        // parent's readiness check also confirms the pin.
        say(out, kReady);
        char line[64];
        // A line longer than the buffer arrives in pieces, and each piece is checked as a command
        // of its own.
        while (std::fgets(line, sizeof line, in)) {
            const std::string_view command(line);
            // A sustained line runs to completion, and reading resumes only after done has been
            // written.
            if (command.starts_with(kSustained)) {
                const auto options = sustainedOptions(command.substr(kSustained.size()));
                if (!options) {
                    say(out, std::string(kError) + "not a length of time");
                    return 2;
                }
                runSustained(whetstone, probe, *options, out);
                continue;
            }
            // Lines that do not start with go get no answer at all.
            if (command.substr(0, kGo.size()) != kGo)
                continue;
            // The snapshots enclose only the benchmark, so the conditions describe the Whetstone
            // run and not the line input and output around it.
            const ConditionsSnapshot before = probe.Before();
            const double kwips = whetstone.Whetstones();
            const ConditionsSnapshot after = probe.After();
            // AnswerDigest is taken right after the run, so it reflects what this sample computed.
            say(out, SampleLine({kwips, AnswerDigest(), probe.Between(before, after)}));
        }
    } catch (const std::exception &failure) {
        // An exception from the benchmark, the probe or a sustained run is reported with its
        // message, and the worker ends.
        say(out, std::string(kError) + failure.what());
        return 1;
    }
    return 0;
}

} // namespace cpugauge::CoreWorker
