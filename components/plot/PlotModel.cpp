/*
 * Builds the PlotModel of a history's runs of one measurement. The steps are placed first and
 * checked even when there are no runs; the time axis then spans the runs, and the band comes from
 * CleanBand over the latest run's fingerprint. The value axis is stretched to hold both the band
 * and every figure. Each run then gets one mark, and the legend lists only what is shown. Order
 * matters: valueAxis reads the band, wrong-answer marks sit at the finished axis's low end, and
 * legendOf reads the marks, band and steps.
 */
#include "plot/PlotModel.h"

#include "history/Comparison.h"
#include "measure/MeasurementTable.h"
#include "plot/TimeAxis.h"
#include "plot/ValueAxis.h"

#include <algorithm>
#include <stdexcept>

namespace cpugauge {

namespace {

std::string valueTitle(Measurement measurement)
{
    switch (measurement) {
    case Measurement::Cpu:
        return "CPU type";
    case Measurement::Speed:
        return "Speed index";
    case Measurement::Whetstone:
        break;
    }
    return "Whetstone (KWIPS)";
}

// A wrong answer is reported as such even when the run also has notes.
PlotModel::MarkKind markKind(const StoredRun &run)
{
    if (run.WrongAnswer())
        return PlotModel::MarkKind::WrongAnswer;
    return run.Noted() ? PlotModel::MarkKind::Noted : PlotModel::MarkKind::Clean;
}

bool cleanRun(const StoredRun &run)
{
    return markKind(run) == PlotModel::MarkKind::Clean;
}

// A wrong answer is no figure: it neither stretches the axis nor names a generation.
PlotAxis valueAxis(const std::vector<StoredRun> &runs, Measurement measurement,
                   const std::optional<PlotModel::Band> &band, const FormatSettings &settings)
{
    if (measurement == Measurement::Cpu) {
        std::vector<int> generations;
        for (const StoredRun &run : runs)
            if (!run.WrongAnswer())
                generations.push_back(static_cast<int>(run.value));
        return GenerationAxis(valueTitle(measurement), generations);
    }
    // Starting from the band's top, or from zero without a band, keeps the whole band on the axis;
    // the figures are compared in shown units.
    double largest = band ? band->upper : 0;
    for (const StoredRun &run : runs)
        if (!run.WrongAnswer())
            largest = std::max(largest, ShownValue(measurement, run.value));
    return ZeroBasedAxis(valueTitle(measurement), largest, settings);
}

// A generation is a name: its runs have no middle half.
std::optional<PlotModel::Band> bandOf(const std::vector<StoredRun> &runs, Measurement measurement)
{
    if (measurement == Measurement::Cpu)
        return std::nullopt;
    // runs is not empty here, since MakePlotModel returns before this for no runs. The band's
    // three values are turned into shown units.
    const auto band = CleanBand(runs, RowOf(measurement).key, runs.back().fingerprint);
    if (!band)
        return std::nullopt;
    return PlotModel::Band{ShownValue(measurement, band->lower),
                           ShownValue(measurement, band->median),
                           ShownValue(measurement, band->upper)};
}

std::vector<PlotModel::LegendEntry> legendOf(const PlotModel &model,
                                             const std::vector<StoredRun> &runs)
{
    using Entry = PlotModel::Entry;
    using MarkKind = PlotModel::MarkKind;
    // True when at least one mark of this kind was made, so the legend names only kinds on the
    // plot.
    const auto shows = [&](MarkKind kind) {
        return std::any_of(model.marks.begin(), model.marks.end(),
                           [kind](const PlotModel::Mark &mark) { return mark.kind == kind; });
    };
    std::vector<PlotModel::LegendEntry> entries;
    if (shows(MarkKind::Clean))
        entries.push_back({Entry::CleanRuns, "Clean runs"});
    if (shows(MarkKind::Noted))
        entries.push_back({Entry::NotedRuns, "Runs with notes"});
    if (shows(MarkKind::WrongAnswer))
        entries.push_back({Entry::WrongAnswers, "Wrong answers (no figure)"});
    if (model.band) {
        // The band is the latest set-up's alone; say so where it leaves clean runs out.
        const bool allClean = std::all_of(runs.begin(), runs.end(), [&](const StoredRun &run) {
            return !cleanRun(run) || run.fingerprint == runs.back().fingerprint;
        });
        const std::string whose = allClean ? "clean runs" : "the latest set-up's clean runs";
        entries.push_back({Entry::Band, "Middle half of " + whose});
        entries.push_back({Entry::Median, "Median of " + whose});
    }
    if (!model.steps.empty())
        entries.push_back({Entry::Steps, "Steps found"});
    return entries;
}

std::vector<double> stepsAcross(const std::vector<StoredRun> &runs,
                                const std::vector<std::size_t> &steps)
{
    std::vector<double> across;
    for (const std::size_t step : steps) {
        // Index 0 or past the last run has no run on both sides; with no runs every step throws.
        if (step < 1 || step >= runs.size())
            throw std::invalid_argument("MakePlotModel: a step must stand between two runs");
        // Midway between the two runs' times, in double: runs at 1000 and 3000 ms put the step at
        // 2000.
        across.push_back(
            (static_cast<double>(runs[step - 1].timeMs) + static_cast<double>(runs[step].timeMs)) /
            2);
    }
    return across;
}

} // namespace

double ShownValue(Measurement measurement, double value)
{
    // A kept speed of 25000 is shown as 250; every other measurement passes unchanged.
    return measurement == Measurement::Speed ? value / 100 : value;
}

PlotModel MakePlotModel(const std::vector<StoredRun> &runs, Measurement measurement,
                        const FormatSettings &settings, const DateStyle &dates,
                        const std::vector<std::size_t> &steps)
{
    PlotModel model;
    model.emptyText = "No runs are kept.";
    // Placed before the empty check, so an invalid step throws even with no runs.
    model.steps = stepsAcross(runs, steps);
    if (runs.empty()) {
        model.x.title = "Time";
        model.y.title = valueTitle(measurement);
        return model;
    }
    // Said only where levels are drawn: an empty plot has no axis to explain.
    if (measurement == Measurement::Cpu) {
        // Generations are levels, not amounts, so the axis need not start at zero.
        model.fromZero = false;
        model.baselineNote = "each level a processor generation, not an amount";
    }
    // Relies on the runs being oldest first, so front and back are the first and last times.
    model.x = TimeAxis(runs.front().timeMs, runs.back().timeMs, dates);
    model.band = bandOf(runs, measurement);
    model.y = valueAxis(runs, measurement, model.band, settings);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const PlotModel::MarkKind kind = markKind(runs[i]);
        // A wrong answer has no figure, so its mark is pinned to the bottom of the value axis.
        const double y = kind == PlotModel::MarkKind::WrongAnswer
                             ? model.y.low
                             : ShownValue(measurement, runs[i].value);
        model.marks.push_back({static_cast<double>(runs[i].timeMs), y, kind, i});
    }
    model.legend = legendOf(model, runs);
    return model;
}

} // namespace cpugauge
