#include "Cli.h"

#include "CPU.h"
#include "CPU32.h"
#include "Exception.h"
#include "Format.h"
#include "Whetston.h"
#include "cpugauge-version.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <string>

#ifndef CPUGAUGE_VERSION
#error "CPUGAUGE_VERSION must be defined"
#endif

namespace cpugauge {

namespace {

struct Names {
    const char *caption; // the window's button for it
    const char *key;     // its JSON member
};

Names namesOf(Measurement measurement)
{
    switch (measurement) {
    case Measurement::Cpu:
        return {"CPU Type", "cpu"};
    case Measurement::Speed:
        return {"CPU Speed ( NOT Mhz !)", "speed"};
    case Measurement::Whetstone:
        break;
    }
    return {"Whetstones Index", "whetstone"};
}

std::string jsonNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string jsonString(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            const char *hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string jsonSamples(const std::vector<double> &samples)
{
    std::string out = "[";
    for (std::size_t i = 0; i < samples.size(); ++i)
        out += (i ? ", " : "") + jsonNumber(samples[i]);
    return out + "]";
}

// One measurement's report: the text for people and the fields for JSON.
struct Report {
    std::string text;
    std::string jsonFields;
};

std::string repeatNote(const Cli::Summary &summary, std::size_t count,
                       const FormatSettings &settings)
{
    return " (median of " + std::to_string(count) + ", spread " +
           FormatFloat("0.0", summary.spreadPercent, settings) + " %)";
}

} // namespace

Cli::Cli(FormatSettings textSettings, std::vector<std::filesystem::path> pluginDirs)
    : textSettings_(std::move(textSettings)), pluginDirs_(std::move(pluginDirs))
{}

Cli::Summary Cli::Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    const double spread = median != 0 ? (samples.back() - samples.front()) / median * 100 : 0;
    return {median, spread};
}

int Cli::Run(const CliOptions &options, std::ostream &out, std::ostream &err) const
{
    const FormatSettings cLocale;
    const FormatSettings &settings = options.json ? cLocale : textSettings_;

    TComponent owner;
    auto *cpu32 = new TCPU32(&owner);
    auto *cpuSpeed = new TCPU_Speed(&owner);
    auto *whetstone = new TWHETSTONE(&owner);
    cpuSpeed->SetSearchDirs(pluginDirs_);
    cpuSpeed->SetFormatSettings(settings);

    const auto repeat = static_cast<std::size_t>(options.repeat);
    auto measure = [&](Measurement measurement) -> Report {
        switch (measurement) {
        case Measurement::Cpu: {
            const int generation = cpu32->Generation();
            const std::string text = TCPU32::GenerationText(generation);
            return {text, "\"generation\": " + std::to_string(generation) +
                              ", \"text\": " + jsonString(text)};
        }
        case Measurement::Speed: {
            std::vector<double> raw;
            for (std::size_t i = 0; i < repeat; ++i)
                raw.push_back(cpuSpeed->CallSpeed());
            const Summary summary = Summarise(raw);
            const std::string text =
                "Now = " + FormatFloat("#,###.#0", summary.median * 0.01, settings);
            Report report{text, "\"raw\": " + jsonNumber(summary.median) +
                                    ", \"text\": " + jsonString(text)};
            if (repeat > 1) {
                report.text += repeatNote(summary, repeat, settings);
                report.jsonFields += ", \"samples\": " + jsonSamples(raw) +
                                     ", \"spread_percent\": " + jsonNumber(summary.spreadPercent);
            }
            return report;
        }
        case Measurement::Whetstone:
            break;
        }
        std::vector<double> kwips;
        std::vector<double> elapsed;
        for (std::size_t i = 0; i < repeat; ++i) {
            kwips.push_back(whetstone->Whetstones());
            elapsed.push_back(Whetston::EndTicks - Whetston::StartTicks);
        }
        const Summary summary = Summarise(kwips);
        Report report{FormatFloat("#,###,###.#0", summary.median, settings),
                      "\"kwips\": " + jsonNumber(summary.median) +
                          ", \"elapsed_ms\": " + jsonNumber(Summarise(elapsed).median)};
        if (repeat > 1) {
            report.text += repeatNote(summary, repeat, settings);
            report.jsonFields += ", \"samples\": " + jsonSamples(kwips) +
                                 ", \"spread_percent\": " + jsonNumber(summary.spreadPercent);
        }
        return report;
    };

    bool failed = false;
    std::string json = "{\n  \"version\": \"" CPUGAUGE_VERSION "\"";
    for (Measurement measurement : options.measurements) {
        Report report;
        try {
            report = measure(measurement);
        } catch (const Exception &error) {
            failed = true;
            err << "cpugauge-cli: " << error.Message() << '\n';
            report.jsonFields = "\"error\": " + jsonString(error.Message());
        }
        if (options.json)
            json += ",\n  \"" + std::string(namesOf(measurement).key) + "\": {" +
                    report.jsonFields + "}";
        else if (!report.text.empty())
            out << namesOf(measurement).caption << ": " << report.text << '\n';
    }
    if (options.json)
        out << json << "\n}\n";
    out.flush();
    return failed ? 1 : 0;
}

} // namespace cpugauge
