// The speed host: loads the first of the CPU.dll files it is given that opens and is still the
// file the parent checked, calls Speed (or SpeedSampled, where the plug-in has it) and writes one
// reply line (see SpeedHost.h). Whatever the plug-in does to this process, the program that
// started it only reads the reply or learns how it ended.
#include "Containment.h"
#include "conditions/ConditionsLine.h"
#include "conditions/ConditionsProbe.h"
#include "conditions/SampledFigure.h"
#include "speed-host/SharedLibrary.h"
#include "speed/SpeedHost.h"
#include "speed/SpeedPlugin.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string oneLine(std::string_view kind, std::string text)
{
    for (char &c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    // The leading newline ends anything the plug-in printed without one.
    return "\n" + std::string(kind) + text + "\n";
}

bool write(const std::string &line)
{
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
           std::fflush(stdout) == 0;
}

// The step about to be taken, for the caller to name should the process end in it.
void mark(std::string_view step, std::string_view what)
{
    if (!write(oneLine(step, std::string(what))))
        std::_Exit(EXIT_FAILURE);
}

// Ends the process, and the processes the plug-in started, without unloading the plug-in or
// running its destructors: a thread it left behind must not outlive its code, nor a destructor
// undo the reply.
[[noreturn]] void reply(std::string_view kind, std::string text)
{
    const bool written = write(oneLine(kind, std::move(text)));
    cpugauge::SpeedHostContainment::EndChildren();
    std::_Exit(written ? EXIT_SUCCESS : EXIT_FAILURE);
}

// The readings at the plug-in's sample boundaries: at each, the end of the sample before and the
// start of the next one, so that what happens while they are read belongs to neither.
struct SampleMarks {
    const cpugauge::ConditionsProbe *probe = nullptr;
    std::vector<cpugauge::ConditionsSnapshot> starts, ends;
    bool inOrder = true; // every boundary told once, in order, and read
};

// Far more samples than a plug-in takes: one that calls back without end is no longer followed.
constexpr std::size_t kMostSamples = 1000;

// The conditions the value is judged by: those of the sample it was made of, where the plug-in
// told the samples apart, with what the others went through; those of the whole call otherwise.
void sendConditions(const cpugauge::ConditionsProbe &probe, const cpugauge::Conditions &whole,
                    const SampleMarks &samples, int kept)
{
    const std::size_t count = samples.ends.size();
    if (!samples.inOrder || kept < 0 || static_cast<std::size_t>(kept) >= count) {
        mark(cpugauge::SpeedHost::kConditionsLine, cpugauge::ConditionsToLine(whole));
        return;
    }
    std::vector<cpugauge::Conditions> each;
    for (std::size_t i = 0; i < count; ++i)
        each.push_back(probe.Between(samples.starts[i], samples.ends[i]));
    const auto figure = cpugauge::SampledFigure::Of(whole, each, {static_cast<std::size_t>(kept)});
    mark(cpugauge::SpeedHost::kOthersLine, cpugauge::OtherSamplesToLine(figure.others));
    mark(cpugauge::SpeedHost::kConditionsLine, cpugauge::ConditionsToLine(figure.conditions));
}

} // namespace

// Reads the conditions at each sample boundary the plug-in tells. Nothing may leave it by an
// exception: the plug-in's frames are C.
extern "C" {
static void markSample(void *context, int finished)
{
    auto &samples = *static_cast<SampleMarks *>(context);
    try {
        if (!samples.inOrder || finished < 0 ||
            static_cast<std::size_t>(finished) != samples.starts.size() ||
            samples.starts.size() > kMostSamples) {
            samples.inOrder = false;
            return;
        }
        if (finished > 0)
            samples.ends.push_back(samples.probe->SampleEnd());
        samples.starts.push_back(samples.probe->SampleStart());
    } catch (...) {
        samples.inOrder = false;
    }
}
}

// In a sanitized build, let the plug-in's crash end this process by its signal, as it would
// without the sanitizer, so that the caller can name it.
extern "C" const char *__asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0";
}

int main(int argc, char **argv)
{
    namespace SpeedHost = cpugauge::SpeedHost;
    namespace SpeedPlugin = cpugauge::SpeedPlugin;
    std::vector<cpugauge::TrustedFile> plugins;
    for (int i = 1; i + 1 < argc; i += 2)
        if (const auto plugin = SpeedHost::PluginOf(argv[i], argv[i + 1]))
            plugins.push_back(*plugin);
    if (argc < 3 || argc % 2 == 0 || plugins.size() != static_cast<std::size_t>(argc / 2)) {
        std::fputs("Usage: cpugauge-speed-host (/absolute/path/CPU.dll DEVICE:INODE)...\n", stderr);
        return 2;
    }
    cpugauge::SpeedHostContainment::Supervise();
    cpugauge::SpeedHostContainment::AdoptOrphans();

    cpugauge::SharedLibrary library;
    std::string reasons;
    for (const auto &plugin : plugins) {
        mark(SpeedHost::kLoadingMark, plugin.path.string());
        if (library.OpenChecked(plugin))
            break;
        reasons += (reasons.empty() ? "" : "; ") + library.Error();
    }
    if (!library.IsOpen())
        reply(SpeedHost::kLoadReply, reasons);

    const auto speed =
        reinterpret_cast<SpeedPlugin::Function>(library.Symbol(SpeedPlugin::kSymbol));
    if (!speed)
        reply(SpeedHost::kSymbolReply, library.Error());
    // Optional: a plug-in without it is judged on the whole call.
    const auto sampled =
        reinterpret_cast<SpeedPlugin::SampledFunction>(library.Symbol(SpeedPlugin::kSampledSymbol));
    // The conditions are read here, where the work runs: from the parent, this process's time on
    // another processor would look like another program's.
    const cpugauge::ConditionsProbe probe;
    SampleMarks samples{&probe, {}, {}, true};
    samples.starts.reserve(64); // no allocation between samples
    samples.ends.reserve(64);
    mark(SpeedHost::kCallingMark, "");
    std::uint16_t value = 0;
    try {
        int kept = -1;
        const cpugauge::ConditionsSnapshot before = probe.Before();
        value = sampled ? sampled(markSample, &samples, &kept) : speed();
        const cpugauge::ConditionsSnapshot after = probe.After();
        sendConditions(probe, probe.Between(before, after), samples, kept);
    } catch (const std::exception &error) {
        reply(SpeedHost::kThrownReply, error.what());
    } catch (...) {
        reply(SpeedHost::kThrownReply, "not a standard exception");
    }
    reply(SpeedHost::kValueReply, std::to_string(value));
}
