#include "CliOptions.h"

#include "base/ShownText.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>

namespace cpugauge {

namespace {

std::string parseFile(std::string_view option, const std::string &text)
{
    if (text.empty())
        throw std::invalid_argument(std::string(option) + " needs a file name");
    return text;
}

int parseRepeat(const std::string &text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > CliOptions::kMaxRepeat)
        throw std::invalid_argument("--repeat takes a whole number from 1 to " +
                                    std::to_string(CliOptions::kMaxRepeat) + ", not '" +
                                    ShownText(text) + "'");
    return value;
}

constexpr std::string_view kCoresName = "cores";

double parsePercent(const std::string &text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= 100))
        throw std::invalid_argument("--fail-if-slower takes a percentage from 0 to 100, not '" +
                                    ShownText(text) + "'");
    return value;
}

// The measurement called name on the command line, if any.
std::optional<Measurement> measurementNamed(const std::string &name)
{
    for (const Measurement measurement : kMeasurements)
        if (name == KeyOf(measurement))
            return measurement;
    return std::nullopt;
}

} // namespace

CliOptions CliOptions::Parse(const std::vector<std::string> &arguments)
{
    CliOptions options;
    bool endOfOptions = false; // after "--" every argument is a name
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Whether this is option, which takes no value.
        const auto is = [&](std::string_view option) {
            if (endOfOptions)
                return false;
            if (argument.starts_with(option) && argument.size() > option.size() &&
                argument[option.size()] == '=')
                throw std::invalid_argument(std::string(option) + " takes no value");
            return argument == option;
        };
        // The value of option, given as "OPTION VALUE" or "OPTION=VALUE", if this is option.
        const auto valueOf = [&](std::string_view option,
                                 const char *missing) -> std::optional<std::string> {
            if (endOfOptions || !argument.starts_with(option))
                return std::nullopt;
            if (argument.size() == option.size()) {
                if (++i == arguments.size())
                    throw std::invalid_argument(missing);
                return arguments[i];
            }
            if (argument[option.size()] != '=')
                return std::nullopt;
            return argument.substr(option.size() + 1);
        };
        if (is("--")) {
            endOfOptions = true;
            continue;
        } else if (is("--help") || is("-h")) {
            options.help = true;
            continue;
        } else if (is("--version")) {
            options.version = true;
            continue;
        } else if (is("--json")) {
            options.json = true;
            continue;
        } else if (const auto text = valueOf("--repeat", "--repeat needs a number")) {
            options.repeat = parseRepeat(*text);
            options.repeatGiven = true;
            continue;
        } else if (argument == kCoresName) {
            options.cores = true;
            continue;
        } else if (const auto file = valueOf("--prometheus", "--prometheus needs a file name")) {
            options.prometheus = parseFile("--prometheus", *file);
            continue;
        } else if (is("--no-save")) {
            options.save = false;
            continue;
        } else if (const auto file = valueOf("--plot", "--plot needs a file name")) {
            options.plotFile = parseFile("--plot", *file);
            continue;
        } else if (const auto text =
                       valueOf("--fail-if-slower", "--fail-if-slower needs a number")) {
            options.failIfSlower = parsePercent(*text);
            continue;
        } else if (options.command == Command::Measure && options.measurements.empty() &&
                   (argument == "history" || argument == "compare")) {
            options.command = argument == "history" ? Command::History : Command::Compare;
            continue;
        }
        const auto measurement = measurementNamed(argument);
        if (!measurement)
            throw std::invalid_argument("unknown argument '" + ShownText(argument) + "'");
        auto &list = options.measurements;
        if (std::find(list.begin(), list.end(), *measurement) == list.end())
            list.push_back(*measurement);
    }
    const bool measure = options.command == Command::Measure;
    if (!options.plotFile.empty() && options.command != Command::History)
        throw std::invalid_argument("--plot goes with history");
    if (options.failIfSlower && options.command != Command::Compare)
        throw std::invalid_argument("--fail-if-slower goes with compare");
    if (!measure && options.cores)
        throw std::invalid_argument("cores is a measurement, not kept in the history");
    if (!measure && !options.prometheus.empty())
        throw std::invalid_argument("--prometheus goes with a measurement, not history or compare");
    if (!measure && (options.repeat != 1 || !options.save))
        throw std::invalid_argument(std::string(options.repeat != 1 ? "--repeat" : "--no-save") +
                                    " goes with a measurement, not history or compare");
    if (options.measurements.empty() && options.command == Command::Compare)
        options.measurements = {Measurement::Speed, Measurement::Whetstone};
    if (options.measurements.empty() && !options.cores)
        options.measurements.assign(std::begin(kMeasurements), std::end(kMeasurements));
    return options;
}

const char *CliOptions::Usage()
{
    return "Usage: cpugauge-cli [--json] [--repeat N] [--no-save] [--prometheus FILE] [--]\n"
           "                   [cpu] [speed] [whetstone] [cores]\n"
           "       cpugauge-cli history [--json] [--plot FILE.svg] [NAME...]\n"
           "       cpugauge-cli compare [--json] [--fail-if-slower PCT] [NAME...]\n"
           "       cpugauge-cli --help | --version\n"
           "\n"
           "Measures this machine: the processor generation (cpu), a relative speed index that\n"
           "is not a clock frequency (speed), and floating-point performance with the Whetstone\n"
           "benchmark in KWIPS (whetstone). Without names, all three. Only when named: the\n"
           "Whetstone alone on each processor and on all at once, with the efficiency and the\n"
           "reasons it falls short (cores; 5 readings each unless --repeat says otherwise).\n"
           "Each run of the three is kept in the history,\n"
           "$XDG_STATE_HOME/cpugauge/history.sqlite3 (~/.local/state/... by default).\n"
           "\n"
           "  --json       raw values as JSON, numbers in the C locale\n"
           "  --repeat N   measure N times (1 to 1000) and report the median and the range\n"
           "  --no-save    neither keep these runs in the history nor check their answers\n"
           "               against it\n"
           "  --prometheus FILE\n"
           "               also write the figures to FILE in Prometheus's text format, for\n"
           "               node_exporter's textfile collector (replaced at once, never in part)\n"
           "  --help       this text\n"
           "  --version    the program's version\n"
           "  --           the end of the options: what follows are names\n"
           "\n"
           "history lists the kept runs, oldest first, and marks the doubtful ones;\n"
           "  --plot FILE  also draws them into an SVG file\n"
           "compare sets the latest run of speed and whetstone against the earlier clean runs\n"
           "of this machine: slower, faster, no change or not comparable, and why;\n"
           "  --fail-if-slower PCT  exit with status 3 when one is slower by PCT % or more\n"
           "\n"
           "The Whetstone's final values must be the same bits in every reading, on every\n"
           "processor, and in every earlier run of the same build, maths library and processor\n"
           "features on this processor; one that differs is a wrong answer, reported instead\n"
           "of its figure, with the processor and what disagreed on standard error.\n"
           "\n"
           "Exit status: 0 when every measurement succeeded, 1 when one failed (its message goes\n"
           "to standard error, the others are still reported), the history could not be read,\n"
           "or the output or FILE could not be written (\"write error\" and the reason on\n"
           "standard error), 2 on a usage error, 3 when compare found a figure slower than\n"
           "--fail-if-slower allows, 4 when a Whetstone computed a wrong answer (whatever else\n"
           "failed). A run the history could not keep is still reported, with the reason on\n"
           "standard error, and does not change the status.\n";
}

} // namespace cpugauge
