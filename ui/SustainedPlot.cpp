/*
 * A ModelPlot fed with slices. Each change rebuilds the whole PlotModel from FSlices, FSeconds and
 * FSettings, and hands it to SetModel with a description for screen readers. Painting draws the
 * model's levels behind the data and the slice line as the data.
 */
#include "SustainedPlot.h"

#include "PlotPainter.h"
#include "base/Format.h"
#include "plot/SustainedPlotModel.h"

namespace cpugauge {

namespace {

// The plot in words: how far the run is, its figures and what is shown.
QString runDescription(const std::vector<SustainedSlice> &slices, const PlotModel &model,
                       const FormatSettings &settings)
{
    // With no slices, the model's own empty text stands for the whole plot.
    if (slices.empty())
        return QString::fromStdString(model.emptyText);
    const SustainedSlice &last = slices.back();
    // The run's extent is the last slice's start plus its length: a start of 58.0 and a length of
    // 2.0 give "60.0".
    QString text = QStringLiteral("%1 slices over %2 s; the latest %3 KWIPS.")
                       .arg(slices.size())
                       .arg(QString::fromStdString(
                                FormatFloat("0.0", last.startSeconds + last.seconds, settings)),
                            QString::fromStdString(WhetstoneText(last.kwips, settings)));
    // Each level gets one sentence, named Peak or Sustained by its entry.
    for (const PlotModel::Level &level : model.levels)
        text += QStringLiteral(" %1 %2 KWIPS.")
                    .arg(level.entry == PlotModel::Entry::Peak ? QStringLiteral("Peak")
                                                               : QStringLiteral("Sustained"),
                         QString::fromStdString(WhetstoneText(level.y, settings)));
    // The model's first step is taken as where the run first fell.
    if (!model.steps.empty())
        text += QStringLiteral(" First fell 10 % below the peak at %1 s.")
                    .arg(QString::fromStdString(FormatFloat("0.0", model.steps.front(), settings)));
    // This reads the first and last tick of each axis, so each axis must have at least one.
    text += QStringLiteral(" %1 from %2 to %3, against %4 from %5 to %6.")
                .arg(QString::fromStdString(model.y.title),
                     QString::fromStdString(model.y.ticks.front().label),
                     QString::fromStdString(model.y.ticks.back().label),
                     QString::fromStdString(model.x.title),
                     QString::fromStdString(model.x.ticks.front().label),
                     QString::fromStdString(model.x.ticks.back().label));
    return text;
}

} // namespace

SustainedPlot::SustainedPlot(QWidget *parent) : ModelPlot(parent)
{
    // Even before any slices, this builds a model with the default 60 s span and default settings.
    remodel();
}

void SustainedPlot::SetSlices(std::vector<SustainedSlice> slices, double seconds,
                              const FormatSettings &settings)
{
    FSlices = std::move(slices);
    FSeconds = seconds;
    FSettings = settings;
    // The model is rebuilt from all the slices each time, not only the newest.
    remodel();
}

void SustainedPlot::AddSlice(const SustainedSlice &slice)
{
    FSlices.push_back(slice);
    remodel();
}

void SustainedPlot::remodel()
{
    PlotModel model = MakeSustainedPlotModel(FSlices, FSeconds, FSettings);
    const QString description = runDescription(FSlices, model, FSettings);
    SetModel(std::move(model), description);
}

void SustainedPlot::PaintBehind(PlotPainter &plot)
{
    plot.Levels();
}

void SustainedPlot::PaintData(PlotPainter &plot)
{
    plot.Line();
}

} // namespace cpugauge
