#include "measure/Measurement.h"

#include "base/Format.h"
#include "speed/SpeedText.h"

#include <cmath>

namespace cpugauge {

const char *CaptionOf(Measurement measurement)
{
    switch (measurement) {
    case Measurement::Cpu:
        return "CPU Type";
    case Measurement::Speed:
        return "CPU Speed ( NOT Mhz !)";
    case Measurement::Whetstone:
        break;
    }
    return "Whetstones Index";
}

const char *KeyOf(Measurement measurement)
{
    switch (measurement) {
    case Measurement::Cpu:
        return "cpu";
    case Measurement::Speed:
        return "speed";
    case Measurement::Whetstone:
        break;
    }
    return "whetstone";
}

std::string WhetstoneText(double kwips, const FormatSettings &settings)
{
    return FormatFloat("#,###,###.#0", kwips, settings);
}

namespace {
// A value of the measurement without its caption or prefix.
std::string valueText(Measurement measurement, double value, const FormatSettings &settings)
{
    switch (measurement) {
    case Measurement::Cpu:
        return std::to_string(static_cast<int>(value));
    case Measurement::Speed:
        return SpeedIndexText(value, settings);
    case Measurement::Whetstone:
        break;
    }
    return WhetstoneText(value, settings);
}
} // namespace

std::vector<std::string> DescribeResult(const MeasurementResult &result,
                                        const std::vector<double> &readingsSoFar,
                                        const FormatSettings &settings)
{
    std::vector<std::string> lines{"Took " + FormatFloat("0.0", result.elapsedMs, settings) +
                                   " ms"};
    for (const std::string &doubt : result.conditions.Doubts())
        lines.push_back("Doubtful: " + doubt);
    const auto conditions = DescribeConditions(result.conditions, settings);
    lines.insert(lines.end(), conditions.begin(), conditions.end());
    if (readingsSoFar.size() > 1) {
        const Summary summary = Summarise(readingsSoFar);
        lines.push_back(std::to_string(readingsSoFar.size()) + " readings: median " +
                        valueText(result.measurement, summary.median, settings) + ", spread " +
                        FormatFloat("0.0", summary.spreadPercent, settings) + " %");
    }
    return lines;
}

std::vector<std::string> DescribeConditions(const Conditions &conditions,
                                            const FormatSettings &settings)
{
    const auto number = [&](double value) { return FormatFloat("0", value, settings); };
    std::vector<std::string> lines;
    if (conditions.cpuBefore && conditions.cpuAfter) {
        lines.push_back(conditions.Migrated()
                            ? "Moved from processor " + std::to_string(*conditions.cpuBefore) +
                                  " to " + std::to_string(*conditions.cpuAfter)
                            : "Ran on processor " + std::to_string(*conditions.cpuBefore));
    }
    if (const auto &frequency = conditions.frequency) {
        std::string line = "Clock";
        if (frequency->currentMHz)
            line += " " + number(*frequency->currentMHz) + " MHz";
        if (frequency->minMHz && frequency->maxMHz)
            line +=
                " (" + number(*frequency->minMHz) + " to " + number(*frequency->maxMHz) + " MHz)";
        if (frequency->governor)
            line += ", governor " + *frequency->governor;
        lines.push_back(line);
    }
    if (conditions.boost)
        lines.push_back(*conditions.boost ? "Boost on" : "Boost off");
    if (const auto &hypervisor = conditions.hypervisor) {
        if (hypervisor->present)
            lines.push_back("Under a hypervisor" +
                            (hypervisor->vendor ? " (" + *hypervisor->vendor + ")" : ""));
        else
            lines.push_back("No hypervisor");
    }
    if (conditions.ownCpuPercent)
        lines.push_back("Had the processor " + number(*conditions.ownCpuPercent) +
                        " % of its run time");
    if (conditions.otherCpuPercent)
        lines.push_back("Other programs' processor use " + number(*conditions.otherCpuPercent) +
                        " %" +
                        (conditions.otherRunnable
                             ? ", " + std::to_string(*conditions.otherRunnable) + " other runnable"
                             : ""));
    if (conditions.runQueueWaitPercent)
        lines.push_back("Waited for a processor " + number(*conditions.runQueueWaitPercent) +
                        " % of its run time");
    if (conditions.pressurePercent)
        lines.push_back("Some program waited for a processor " +
                        number(*conditions.pressurePercent) + " % of the time");
    if (conditions.siblingBusyPercent)
        lines.push_back("Its core's other thread busy " + number(*conditions.siblingBusyPercent) +
                        " %");
    if (conditions.clockFallPercent)
        lines.push_back("Clock fell " + number(*conditions.clockFallPercent) + " %");
    if (conditions.stealPercent)
        lines.push_back("Steal " + number(*conditions.stealPercent) + " %");
    if (conditions.throttleEvents)
        lines.push_back("Heat throttling " + std::to_string(*conditions.throttleEvents) + " times");
    return lines;
}

} // namespace cpugauge
