/*
 * Feeds a measurement's stored runs to ModelPlot. SetRuns keeps the runs, builds their plot model
 * and hands it over with a description of the plot in words. The two paint hooks draw the band and
 * the marks through PlotPainter.
 */
#include "HistoryPlot.h"

#include "PlotPainter.h"
#include "base/Format.h"
#include "cpu/CPU32.h"

#include <algorithm>

namespace cpugauge {

namespace {

// Date, a space, then the time, both in the given date style.
QString whenText(std::int64_t timeMs, const DateStyle &dates)
{
    return QString::fromStdString(DateText(timeMs, dates) + " " + TimeText(timeMs, dates, false));
}

// A wrong answer is named instead of a figure. The CPU measurement's value is cast to int and
// shown as TCPU32's text. Any other measurement shows its converted value with two decimals.
QString figureText(const StoredRun &run, Measurement measurement, const FormatSettings &settings)
{
    if (run.WrongAnswer())
        return QStringLiteral("a wrong answer");
    if (measurement == Measurement::Cpu)
        return QString::fromStdString(TCPU32::Text(static_cast<int>(run.value)));
    return QString::fromStdString(
        FormatFloat("#,##0.00", ShownValue(measurement, run.value), settings));
}

// The plot in words: the runs and their dates in the user's style, the axes and the legend.
QString description(const std::vector<StoredRun> &runs, Measurement measurement,
                    const PlotModel &model, const FormatSettings &settings, const DateStyle &dates)
{
    // With no runs, the model's empty text stands for the whole description.
    if (runs.empty())
        return QString::fromStdString(model.emptyText);
    const auto doubtful =
        std::count_if(runs.begin(), runs.end(), [](const StoredRun &run) { return run.Noted(); });
    const auto wrong = std::count_if(runs.begin(), runs.end(),
                                     [](const StoredRun &run) { return run.WrongAnswer(); });
    // The last run is treated as the latest here and in the figure below, so runs are expected
    // oldest first.
    QString text =
        runs.size() == 1
            ? QStringLiteral("1 run on %1").arg(whenText(runs.front().timeMs, dates))
            : QStringLiteral("%1 runs from %2 to %3")
                  .arg(runs.size())
                  .arg(whenText(runs.front().timeMs, dates), whenText(runs.back().timeMs, dates));
    // The doubtful count is given even when it is zero; wrong answers are mentioned only when
    // there are any.
    text += QStringLiteral(", %1 of them doubtful").arg(doubtful);
    if (wrong > 0)
        text += QStringLiteral(", %1 with a wrong answer").arg(wrong);
    text += QStringLiteral("; the latest %1.").arg(figureText(runs.back(), measurement, settings));
    // The y range comes from the first and last tick labels, and is given only when the axis has
    // ticks.
    if (!model.y.ticks.empty())
        text += QStringLiteral(" %1 from %2 to %3, against %4.")
                    .arg(QString::fromStdString(model.y.title),
                         QString::fromStdString(model.y.ticks.front().label),
                         QString::fromStdString(model.y.ticks.back().label),
                         QString::fromStdString(model.x.title));
    QStringList shown;
    for (const PlotModel::LegendEntry &entry : model.legend)
        shown.append(QString::fromStdString(entry.text));
    text += QStringLiteral(" Shown: %1.").arg(shown.join(QStringLiteral("; ")));
    if (!model.baselineNote.empty())
        text += QStringLiteral(" The levels: %1.").arg(QString::fromStdString(model.baselineNote));
    return text;
}

} // namespace

HistoryPlot::HistoryPlot(QWidget *parent) : ModelPlot(parent) {}

void HistoryPlot::SetRuns(std::vector<StoredRun> runs, Measurement measurement,
                          const FormatSettings &settings, const DateStyle &dates,
                          const std::vector<std::size_t> &steps)
{
    // After the move only FRuns holds the runs, so the model and description are built from it and
    // not from runs.
    FRuns = std::move(runs);
    PlotModel model = MakePlotModel(FRuns, measurement, settings, dates, steps);
    const QString text = description(FRuns, measurement, model, settings, dates);
    SetModel(std::move(model), text);
}

void HistoryPlot::PaintBehind(PlotPainter &plot)
{
    plot.Band();
}

void HistoryPlot::PaintData(PlotPainter &plot)
{
    plot.Marks();
}

} // namespace cpugauge
