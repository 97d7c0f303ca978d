#include "CliOptionTable.h"

#include "base/ShownText.h"

#include <charconv>
#include <stdexcept>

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

double parsePercent(const std::string &text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= 100))
        throw std::invalid_argument("--fail-if-slower takes a percentage from 0 to 100, not '" +
                                    ShownText(text) + "'");
    return value;
}

constexpr CliOption kOptions[] = {
    {"--json", "", "", kWithAny, "raw values as JSON, numbers in the C locale",
     [](CliOptions &options, const std::string &) { options.json = true; }},
    {"--repeat", "", "N", kWithMeasure,
     "measure N times (1 to 1000) and report the median and the range",
     [](CliOptions &options, const std::string &value) {
         options.repeat = parseRepeat(value);
         options.repeatGiven = true;
     }},
    {"--no-save", "", "", kWithMeasure,
     "neither keep these runs in the history nor check their answers\n"
     "against it",
     [](CliOptions &options, const std::string &) { options.save = false; }},
    {"--prometheus", "", "FILE", kWithMeasure,
     "also write the figures to FILE in Prometheus's text format, for\n"
     "node_exporter's textfile collector (replaced at once, never in part)",
     [](CliOptions &options, const std::string &value) {
         options.prometheus = parseFile("--prometheus", value);
     }},
    {"--help", "-h", "", kWithAny, "this text",
     [](CliOptions &options, const std::string &) { options.help = true; }},
    {"--version", "", "", kWithAny, "the program's version",
     [](CliOptions &options, const std::string &) { options.version = true; }},
    {"--", "", "", kWithAny, "the end of the options: what follows are names", nullptr},
    {"--plot", "", "FILE", kWithHistory, "also draws them into an SVG file",
     [](CliOptions &options, const std::string &value) {
         options.plotFile = parseFile("--plot", value);
     }},
    {"--fail-if-slower", "", "PCT", kWithCompare,
     "exit with status 3 when one is slower by PCT % or more, 5 when one\n"
     "could not be compared",
     [](CliOptions &options, const std::string &value) {
         options.failIfSlower = parsePercent(value);
     }},
};

} // namespace

std::span<const CliOption> CliOptionTable()
{
    return kOptions;
}

} // namespace cpugauge
