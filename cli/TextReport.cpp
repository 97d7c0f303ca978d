/*
 * Builds the report for people in a fixed order: each result in run.results order, then every
 * core's table when run.cores is set, then the sustained run when run.sustained is set. Every
 * number goes through WhetstoneText or FormatFloat with the caller's settings.
 */
#include "TextReport.h"

#include "base/Format.h"
#include "measure/MeasurementTable.h"

#include <algorithm>
#include <array>

namespace cpugauge {

namespace {

std::string textOf(const MeasurementResult &result, const FormatSettings &settings)
{
    const MeasurementRow &row = RowOf(result.measurement);
    // A wrong answer replaces the figure, its range and its notes with one line.
    if (result.WrongAnswer())
        return std::string(row.caption) + ": wrong answer\n";
    std::string text = std::string(row.caption) + ": " + result.text;
    // A generation is a name: its readings agree or differ, they have no middle.
    const std::size_t readings = result.samples.size();
    // Five readings of a timed row give "Caption: text (median of 5 readings, RANGE)"; a single
    // reading gets no parentheses at all.
    if (readings > 1)
        text += std::string(" (") + (row.timed ? "median of " : "") + std::to_string(readings) +
                " readings, " + RangeText(result.measurement, result.summary, readings, settings) +
                ")";
    text += '\n';
    // One line, and only when something made this figure doubtful.
    const auto doubts = result.conditions.Notes();
    // The doubts join on one line: two give "  note: A; B" with a newline after the last, and none
    // adds nothing.
    for (std::size_t i = 0; i < doubts.size(); ++i)
        text += (i ? "; " : "  note: ") + doubts[i] + (i + 1 == doubts.size() ? "\n" : "");
    return text;
}

// Right-aligns text in width columns; text as wide or wider is left as it is.
std::string padded(std::string text, std::size_t width)
{
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string coresText(const CoresResult &result, const FormatSettings &settings)
{
    std::vector<std::array<std::string, 3>> cells;
    // Both number columns share one width: at least that of "together", grown to the widest cell.
    std::size_t width = std::string("together").size();
    for (const CoreRow &row : result.rows) {
        // A row neither measured nor wrong shows "-" in both columns.
        if (row.Measured())
            cells.push_back({std::to_string(row.cpu), WhetstoneText(row.alone.median, settings),
                             WhetstoneText(row.together.median, settings)});
        else if (row.WrongAnswer())
            cells.push_back({std::to_string(row.cpu), "wrong", "wrong"});
        else
            cells.push_back({std::to_string(row.cpu), "-", "-"});
        width = std::max({width, cells.back()[1].size(), cells.back()[2].size()});
    }
    std::string text = "Every core, KWIPS (median of " + std::to_string(result.repeat) +
                       (result.repeat == 1 ? " reading" : " readings") + " each):\n";
    text += "  processor " + padded("alone", width) + "  " + padded("together", width) + '\n';
    for (const auto &row : cells)
        text += "  " + padded(row[0], 9) + ' ' + padded(row[1], width) + "  " +
                padded(row[2], width) + '\n';
    text += "  efficiency ";
    text += result.efficiency ? FormatFloat("0.00", *result.efficiency, settings) : "unknown";
    text += " (" + WhetstoneText(result.totalTogether, settings) + " together, " +
            WhetstoneText(result.sumAlone, settings) + " alone)";
    // The reasons follow the totals on the same line: the first after ": ", the rest after "; ".
    for (std::size_t i = 0; i < result.reasons.size(); ++i)
        text += (i ? "; " : ": ") + result.reasons[i];
    // The figures above are a short run's, which a quota lets through whole.
    if (const auto share = result.SustainedShare())
        text += "\n  a sustained run gets " + FormatFloat("0.00", *share, settings) + " of " +
                std::to_string(result.rows.size()) +
                (result.rows.size() == 1 ? " processor" : " processors") + " (" +
                result.offer.quotaSource + "); see cpugauge-cli sustained";
    return text + '\n';
}

std::string listText(const std::vector<int> &cpus)
{
    std::string text;
    for (const int cpu : cpus)
        text += (text.empty() ? "" : ", ") + std::to_string(cpu);
    return text;
}

std::string reasonsText(const SustainedSummary &summary)
{
    std::string text;
    // The reasons come in kSustainedReasons order, with those at zero slices left out; when none
    // are left, the text is "none".
    for (const SustainedReason reason : kSustainedReasons) {
        const auto found = summary.reasonSlices.find(reason);
        if (found == summary.reasonSlices.end() || found->second == 0)
            continue;
        text += (text.empty() ? "" : "; ") + std::string(ReasonKey(reason)) + " in " +
                std::to_string(found->second) + (found->second == 1 ? " slice" : " slices");
    }
    return text.empty() ? "none" : text;
}

std::string sustainedText(const MeasuredRun &run, const FormatSettings &settings)
{
    const SustainedResult &result = *run.sustained;
    const SustainedSummary &summary = result.summary;
    if (result.answer.wrong)
        return "Sustained Whetstone: wrong answer\n";
    const bool together = result.processors > 1;
    // For example "Sustained Whetstone, 58.3 s of 60 on processor 2 (583 slices):", which is the
    // seconds run against the seconds --for asked.
    std::string text = "Sustained Whetstone, " + FormatFloat("0.0", result.seconds, settings) +
                       " s of " + std::to_string(run.sustainedSecondsAsked);
    if (together)
        text += " on processors " + listText(run.sustainedCpus) + " at once";
    else if (!run.sustainedCpus.empty())
        text += " on processor " + std::to_string(run.sustainedCpus.front());
    text += " (" + std::to_string(result.slices.size()) + " slices";
    text += together ? ", each the sum of theirs" : "";
    text += result.cancelled ? ", stopped by Ctrl+C):\n" : "):\n";
    const auto kwips = [&](const std::optional<double> &value) {
        return value ? WhetstoneText(*value, settings) + " KWIPS" : std::string("unknown");
    };
    text += "  peak " + kwips(summary.peakKwips) + ", sustained " + kwips(summary.sustainedKwips) +
            ", ratio " +
            (summary.ratio ? FormatFloat("0.00", *summary.ratio, settings) : "unknown") + '\n';
    text += summary.firstFallSeconds
                ? "  first fell 10 % below its peak at " +
                      FormatFloat("0.0", *summary.firstFallSeconds, settings) + " s\n"
                : std::string("  never fell 10 % below its peak\n");
    // Each processor's slices named their reasons, counted together.
    const std::string counted =
        together ? " in the " + std::to_string(result.slices.size() * result.processors) +
                       " slices of the " + std::to_string(result.processors) + " processors"
                 : "";
    return text + "  reasons" + counted + ": " + reasonsText(summary) + '\n';
}

} // namespace

std::string TextReport(const MeasuredRun &run, const FormatSettings &settings)
{
    std::string text;
    for (const MeasurementResult &result : run.results)
        text += textOf(result, settings);
    if (run.cores)
        text += coresText(*run.cores, settings);
    if (run.sustained)
        text += sustainedText(run, settings);
    return text;
}

} // namespace cpugauge
