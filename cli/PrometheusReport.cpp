/*
 * Builds the Prometheus text of the measurement results and the fleet, appends the sustained run's
 * gauges when there is one, and hands the whole text to WriteReportFile, which replaces the file
 * in one step.
 */
#include "PrometheusReport.h"

#include "ReportFile.h"
#include "export/PrometheusText.h"

#include <charconv>

namespace cpugauge {

namespace {

// Each gauge is three lines: HELP, TYPE, then the name with its value. The value is in
// std::to_chars's shortest form that reads back as the same double.
void appendGauge(std::string &text, const char *name, const char *help, double value)
{
    char number[32];
    const auto end = std::to_chars(number, number + sizeof number, value).ptr;
    text += std::string("# HELP ") + name + ' ' + help + '\n';
    text += std::string("# TYPE ") + name + " gauge\n";
    text += std::string(name) + ' ' + std::string(number, end) + '\n';
}

// A wrong answer is no figure.
// A sum over several processors is no figure of one, which these gauges are.
std::string sustainedMetrics(const SustainedResult &result)
{
    std::string text;
    if (result.answer.wrong || result.processors != 1)
        return text;
    if (result.summary.sustainedKwips)
        appendGauge(text, "cpugauge_whetstone_sustained_kwips",
                    "What the Whetstone sustained on one processor: the median of the last half "
                    "of its slices, in KWIPS.",
                    *result.summary.sustainedKwips);
    if (result.summary.ratio)
        appendGauge(text, "cpugauge_whetstone_sustained_ratio",
                    "The sustained KWIPS over the peak of the run's first 5 seconds.",
                    *result.summary.ratio);
    return text;
}

} // namespace

bool WritePrometheusReport(const std::filesystem::path &file,
                           const std::vector<MeasurementResult> &results,
                           const PrometheusFleet &fleet,
                           const std::optional<SustainedResult> &sustained, std::ostream &err)
{
    // An empty string from sustainedMetrics adds nothing, so a wrong or multi-processor sustained
    // run leaves only the measurements' text.
    return WriteReportFile(file,
                           PrometheusTextOf(results, fleet) +
                               (sustained ? sustainedMetrics(*sustained) : std::string()),
                           err);
}

} // namespace cpugauge
