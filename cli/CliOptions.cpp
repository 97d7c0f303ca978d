#include "CliOptions.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>

namespace cpugauge {

namespace {

// The argument as it may be shown on a terminal: control characters (C0, DEL, C1) and bytes that
// are not UTF-8 as \xNN, a backslash doubled; other characters as they are.
std::string shown(const std::string &text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7f)
                escape(lead);
            else
                out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length and smallest code point of the sequence this byte starts, if any.
        const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                                   : lead >= 0xe0 && lead <= 0xef ? 3
                                   : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                                  : 0;
        char32_t codePoint = length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
        bool valid = length != 0 && i + length <= size;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xc0) == 0x80;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3f);
        }
        const char32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        valid = valid && codePoint >= smallest && codePoint <= 0x10ffff &&
                !(codePoint >= 0xd800 && codePoint <= 0xdfff);
        if (!valid) {
            escape(lead);
            ++i;
        } else if (codePoint <= 0x9f) {
            for (std::size_t k = 0; k < length; ++k)
                escape(bytes[i + k]);
            i += length;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

int parseRepeat(const std::string &text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > CliOptions::kMaxRepeat)
        throw std::invalid_argument("--repeat takes a whole number from 1 to " +
                                    std::to_string(CliOptions::kMaxRepeat) + ", not '" +
                                    shown(text) + "'");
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
        const auto is = [&](const char *option) { return !endOfOptions && argument == option; };
        constexpr std::string_view kRepeatIs = "--repeat=";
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
            continue;
        } else if (!endOfOptions && argument.starts_with(kRepeatIs)) {
            options.repeat = parseRepeat(argument.substr(kRepeatIs.size()));
            continue;
        }
        const auto measurement = measurementNamed(argument);
        if (!measurement)
            throw std::invalid_argument("unknown argument '" + shown(argument) + "'");
        auto &list = options.measurements;
        if (std::find(list.begin(), list.end(), *measurement) == list.end())
            list.push_back(*measurement);
    }
    if (options.measurements.empty())
        options.measurements.assign(std::begin(kMeasurements), std::end(kMeasurements));
    return options;
}

const char *CliOptions::Usage()
{
    return "Usage: cpugauge-cli [--json] [--repeat N] [--] [cpu] [speed] [whetstone]\n"
           "       cpugauge-cli --help | --version\n"
           "\n"
           "Measures this machine: the processor generation (cpu), a relative speed index that\n"
           "is not a clock frequency (speed), and floating-point performance with the Whetstone\n"
           "benchmark in KWIPS (whetstone). Without names, all three.\n"
           "\n"
           "  --json       raw values as JSON, numbers in the C locale\n"
           "  --repeat N   measure N times (1 to 1000) and report the median and the spread\n"
           "  --help       this text\n"
           "  --version    the program's version\n"
           "  --           the end of the options: what follows are names\n"
           "\n"
           "Exit status: 0 when every measurement succeeded, 1 when one failed (its message goes\n"
           "to standard error, the others are still reported) or the output could not be\n"
           "written (\"write error\" and the reason on standard error), 2 on a usage error.\n";
}

} // namespace cpugauge
