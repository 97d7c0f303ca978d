#include "CliOptions.h"

#include "base/ShownText.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>

namespace cpugauge {

namespace {

std::string parseFile(const std::string &text)
{
    if (text.empty())
        throw std::invalid_argument("--prometheus needs a file name");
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
        const auto is = [&](const char *option) { return !endOfOptions && argument == option; };
        constexpr std::string_view kRepeatIs = "--repeat=";
        constexpr std::string_view kPrometheusIs = "--prometheus=";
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
        } else if (is("--repeat")) {
            if (++i == arguments.size())
                throw std::invalid_argument("--repeat needs a number");
            options.repeat = parseRepeat(arguments[i]);
            options.repeatGiven = true;
            continue;
        } else if (!endOfOptions && argument.starts_with(kRepeatIs)) {
            options.repeat = parseRepeat(argument.substr(kRepeatIs.size()));
            options.repeatGiven = true;
            continue;
        }
        if (argument == kCoresName) {
            options.cores = true;
            continue;
        } else if (is("--prometheus")) {
            if (++i == arguments.size())
                throw std::invalid_argument("--prometheus needs a file name");
            options.prometheus = parseFile(arguments[i]);
            continue;
        } else if (!endOfOptions && argument.starts_with(kPrometheusIs)) {
            options.prometheus = parseFile(argument.substr(kPrometheusIs.size()));
            continue;
        }
        const auto measurement = measurementNamed(argument);
        if (!measurement)
            throw std::invalid_argument("unknown argument '" + ShownText(argument) + "'");
        auto &list = options.measurements;
        if (std::find(list.begin(), list.end(), *measurement) == list.end())
            list.push_back(*measurement);
    }
    if (options.measurements.empty() && !options.cores)
        options.measurements.assign(std::begin(kMeasurements), std::end(kMeasurements));
    return options;
}

const char *CliOptions::Usage()
{
    return "Usage: cpugauge-cli [--json] [--repeat N] [--prometheus FILE] [--] [cpu] [speed]\n"
           "                   [whetstone] [cores]\n"
           "       cpugauge-cli --help | --version\n"
           "\n"
           "Measures this machine: the processor generation (cpu), a relative speed index that\n"
           "is not a clock frequency (speed), and floating-point performance with the Whetstone\n"
           "benchmark in KWIPS (whetstone). Without names, all three. Only when named: the\n"
           "Whetstone alone on each processor and on all at once, with the efficiency and the\n"
           "reasons it falls short (cores; 5 readings each unless --repeat says otherwise).\n"
           "\n"
           "  --json       raw values as JSON, numbers in the C locale\n"
           "  --repeat N   measure N times (1 to 1000) and report the median and the range\n"
           "  --prometheus FILE\n"
           "               also write the figures to FILE in Prometheus's text format, for\n"
           "               node_exporter's textfile collector (replaced at once, never in part)\n"
           "  --help       this text\n"
           "  --version    the program's version\n"
           "  --           the end of the options: what follows are names\n"
           "\n"
           "Exit status: 0 when every measurement succeeded, 1 when one failed (its message goes\n"
           "to standard error, the others are still reported) or the output or FILE could not\n"
           "be written (\"write error\" and the reason on standard error), 2 on a usage error.\n";
}

} // namespace cpugauge
