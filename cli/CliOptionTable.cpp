/*
 * Reads the values of the command line's options and holds the two tables the rest of the command
 * line is built from. kOptions gives each option its spellings, its --help and manual text, and a
 * function that puts its value into CliOptions. kNames gives the names, each with the commands it
 * goes with. CliOptions::Parse looks both up through CliOptionTable and CliNameTable and calls
 * each option's apply. The same entries feed --help, the manual page and the bash completion, so
 * an entry added here shows in all of them.
 */
#include "CliOptionTable.h"

#include "base/EscapedText.h"

#include <charconv>
#include <stdexcept>

namespace cpugauge {

namespace {

// The value is kept as given. Only an empty one, as from "--prometheus=", is refused, and the
// message names the option's own spelling.
std::string parseFile(std::string_view option, const std::string &text)
{
    if (text.empty())
        throw std::invalid_argument(std::string(option) + " needs a file name");
    return text;
}

int parseRepeat(const std::string &text)
{
    int value = 0;
    // from_chars must consume the whole text, so "12x", " 5" and "+5" are refused, and so is a
    // number beyond int's range. The result must then lie from 1 to kMaxRepeat.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > CliOptions::kMaxRepeat)
        throw std::invalid_argument("--repeat takes a whole number from 1 to " +
                                    std::to_string(CliOptions::kMaxRepeat) + ", not '" +
                                    EscapedText(text) + "'");
    return value;
}

int parseSeconds(const std::string &text)
{
    int value = 0;
    // Uses the same whole-text rule as parseRepeat, bounded by kMinSustainedSeconds and
    // kMaxSustainedSeconds. The message is built from those constants, so it follows them.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() ||
        value < CliOptions::kMinSustainedSeconds || value > CliOptions::kMaxSustainedSeconds)
        throw std::invalid_argument("--for takes a whole number of seconds from " +
                                    std::to_string(CliOptions::kMinSustainedSeconds) + " to " +
                                    std::to_string(CliOptions::kMaxSustainedSeconds) + ", not '" +
                                    EscapedText(text) + "'");
    return value;
}

double parsePercent(const std::string &text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The range test is written negated so that a NaN is refused too: from_chars reads it from
    // "nan", and it fails every comparison. "inf" falls above 100. Fractions such as "2.5" are
    // kept.
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= 100))
        throw std::invalid_argument("--fail-if-slower takes a percentage from 0 to 100, not '" +
                                    EscapedText(text) + "'");
    return value;
}

// The entries are in the order --help lists them. optionLines in CliOptions.cpp splits each help
// text at '\n', and each manual text is roff. The "--" entry has no apply because Parse reads it
// itself. --fail-if-slower reads a fraction yet has the kind Number, since the kind only tells the
// completion to offer no file names.
constexpr CliOption kOptions[] = {
    {"--json", "", "", CliValueKind::None, kWithAny, "raw values as JSON, numbers in the C locale",
     "Report raw values as JSON, numbers in the C locale.",
     [](CliOptions &options, const std::string &) { options.json = true; }},
    {"--repeat", "", "N", CliValueKind::Number, kWithMeasure,
     "measure N times (1 to 1000) and report the median and the range",
     "Measure\n"
     ".I N\n"
     "times (1 to 1000) and report the median and the range.",
     [](CliOptions &options, const std::string &value) {
         options.repeat = parseRepeat(value);
         // This is kept apart from repeat itself so that later code can tell an explicit --repeat
         // from the default.
         options.repeatGiven = true;
     }},
    {"--no-save", "", "", CliValueKind::None, kWithMeasure,
     "neither keep these runs in the history nor check their answers\n"
     "against it",
     "Neither keep these runs in the history nor check their answers against it (see HISTORY and\n"
     ".BR \"WRONG ANSWERS\" ).",
     [](CliOptions &options, const std::string &) { options.save = false; }},
    {"--prometheus", "", "FILE", CliValueKind::File, kWithMeasure,
     "also write the figures to FILE in Prometheus's text format, for\n"
     "node_exporter's textfile collector (replaced at once, never in part)",
     "Also write the figures to\n"
     ".I FILE\n"
     "in Prometheus's text format, for node_exporter's textfile collector (see\n"
     ".BR PROMETHEUS ).\n"
     "The file is replaced at once, never in part, and only when it is a regular file: a device "
     "such as\n"
     ".IR /dev/null ,\n"
     "a named pipe, a symbolic link or a folder at\n"
     ".I FILE\n"
     "is left as it is, with a write error.",
     [](CliOptions &options, const std::string &value) {
         options.prometheus = parseFile("--prometheus", value);
     }},
    {"--for", "", "SECONDS", CliValueKind::Number, kWithMeasure,
     "with sustained: run for SECONDS (5 to 3600, 60 by default)",
     "With\n"
     ".BR sustained :\n"
     "run the Whetstone for\n"
     ".I SECONDS\n"
     "(5 to 3600; 60 by default).",
     [](CliOptions &options, const std::string &value) {
         options.sustainedSeconds = parseSeconds(value);
         // Parse refuses --for without sustained by this flag, since sustainedSeconds alone cannot
         // show whether --for was typed.
         options.sustainedSecondsGiven = true;
     }},
    {"--all", "", "", CliValueKind::None, kWithMeasure,
     "with sustained: on every processor at once, one worker each; each\n"
     "slice is the sum of theirs, and the reasons are counted in each one's",
     "With\n"
     ".BR sustained :\n"
     "run the Whetstone on every processor the program may use at once, one worker each, and "
     "report\n"
     "each slice as the sum of the processors' slices of that time (see\n"
     ".BR \"SUSTAINED RUN\" ).",
     [](CliOptions &options, const std::string &) { options.sustainedAll = true; }},
    {"--help", "-h", "", CliValueKind::None, kWithAny, "this text", "Print the usage and exit.",
     [](CliOptions &options, const std::string &) { options.help = true; }},
    {"--version", "", "", CliValueKind::None, kWithAny, "the program's version",
     "Print the program's version and exit.",
     [](CliOptions &options, const std::string &) { options.version = true; }},
    {"--", "", "", CliValueKind::None, kWithAny, "the end of the options: what follows are names",
     "End of the options: every argument after it is a name.", nullptr},
    {"--plot", "", "FILE", CliValueKind::File, kWithHistory,
     "also draws them into an SVG file (replaced at once, never in part)",
     "also draw the runs into an SVG file, one panel per measurement (see\n"
     ".BR HISTORY ).\n"
     "The file is replaced as\n"
     ".B \\-\\-prometheus\n"
     "replaces its own: at once, and only when it is a regular file.",
     [](CliOptions &options, const std::string &value) {
         options.plotFile = parseFile("--plot", value);
     }},
    {"--changes", "", "", CliValueKind::None, kWithHistory,
     "lists instead the steps in the clean runs of the latest run's\n"
     "machine, each with its size, confidence and what changed there",
     "list instead the steps found in the clean runs of the latest run's machine, each with its\n"
     "time, size, confidence and what changed on the machine there (see\n"
     ".BR HISTORY ).",
     [](CliOptions &options, const std::string &) { options.changes = true; }},
    {"--fail-if-slower", "", "PCT", CliValueKind::Number, kWithCompare,
     "exit with status 3 when one is slower by PCT % or more, 5 when one\n"
     "could not be compared",
     "exit with status 3 when a figure is slower than the earlier runs by\n"
     ".I PCT\n"
     "percent or more, and with status 5 when a figure could not be compared.",
     [](CliOptions &options, const std::string &value) {
         options.failIfSlower = parsePercent(value);
     }},
};

// Only what is timed has earlier figures to be held to; what is measured only now, or only for a
// while, is kept in no history or held to none.
constexpr CliName kNames[] = {
    {"cpu", kWithMeasure | kWithHistory,
     "cpu is read, not timed: compare has no figure of it to compare"},
    {"speed", kWithAny, ""},
    {"whetstone", kWithAny, ""},
    {"cores", kWithMeasure, "cores is a measurement, not kept in the history"},
    {"sustained", kWithMeasure | kWithHistory, "sustained runs are kept, not compared"},
};

} // namespace

// These are spans over the constexpr arrays, which live for the whole program. Callers may
// therefore keep pointers to the entries, as Parse does.
std::span<const CliOption> CliOptionTable()
{
    return kOptions;
}

// Each entry's refused text is the whole usage error Parse throws when the name comes with a
// command it does not go with. Only the kWithAny names leave it empty.
std::span<const CliName> CliNameTable()
{
    return kNames;
}

} // namespace cpugauge
