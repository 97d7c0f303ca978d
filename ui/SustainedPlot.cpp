#include "SustainedPlot.h"

#include "PlotPainter.h"
#include "base/Format.h"
#include "plot/SustainedPlotModel.h"

#include <QPainter>

namespace cpugauge {

namespace {

// Room for the plot itself beyond its axes, titles and legend, as the history's plot has.
constexpr qreal kHintedArea = 200;
constexpr qreal kLeastArea = 80;
constexpr int kHintedWidth = 560;
constexpr int kLeastWidth = 320;

// The plot in words: how far the run is, its figures and what is shown.
QString runDescription(const std::vector<SustainedSlice> &slices, const PlotModel &model,
                       const FormatSettings &settings)
{
    if (slices.empty())
        return QString::fromStdString(model.emptyText);
    const SustainedSlice &last = slices.back();
    QString text = QStringLiteral("%1 slices over %2 s; the latest %3 KWIPS.")
                       .arg(slices.size())
                       .arg(QString::fromStdString(
                                FormatFloat("0.0", last.startSeconds + last.seconds, settings)),
                            QString::fromStdString(WhetstoneText(last.kwips, settings)));
    for (const PlotModel::Level &level : model.levels)
        text += QStringLiteral(" %1 %2 KWIPS.")
                    .arg(level.entry == PlotModel::Entry::Peak ? QStringLiteral("Peak")
                                                               : QStringLiteral("Sustained"),
                         QString::fromStdString(WhetstoneText(level.y, settings)));
    if (!model.steps.empty())
        text += QStringLiteral(" First fell 10 % below the peak at %1 s.")
                    .arg(QString::fromStdString(FormatFloat("0.0", model.steps.front(), settings)));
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

SustainedPlot::SustainedPlot(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    remodel();
}

void SustainedPlot::SetSlices(std::vector<SustainedSlice> slices, double seconds,
                              const FormatSettings &settings)
{
    FSlices = std::move(slices);
    FSeconds = seconds;
    FSettings = settings;
    remodel();
}

void SustainedPlot::AddSlice(const SustainedSlice &slice)
{
    FSlices.push_back(slice);
    remodel();
}

void SustainedPlot::remodel()
{
    FModel = MakeSustainedPlotModel(FSlices, FSeconds, FSettings);
    setAccessibleDescription(runDescription(FSlices, FModel, FSettings));
    updateGeometry();
    update();
}

PlotLayout SustainedPlot::layoutAt(const QSizeF &size) const
{
    return PlotLayout(FModel, QFontMetricsF(font(), this), size, devicePixelRatioF());
}

PlotLayout SustainedPlot::Layout() const
{
    return layoutAt(size());
}

QSize SustainedPlot::sizeHint() const
{
    const QSizeF margins = layoutAt(QSizeF(kHintedWidth, 1000)).Margins();
    return QSizeF(kHintedWidth, margins.height() + kHintedArea).toSize();
}

QSize SustainedPlot::minimumSizeHint() const
{
    const QSizeF margins = layoutAt(QSizeF(kLeastWidth, 1000)).Margins();
    return QSizeF(kLeastWidth, margins.height() + kLeastArea).toSize();
}

void SustainedPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    const PlotLayout layout = Layout();
    PlotPainter plot(painter, FModel, layout, palette());
    plot.Grid();
    plot.Levels();
    plot.Steps();
    plot.Frame();
    plot.Line();
    plot.Texts();
    if (hasFocus())
        plot.Focus(rect());
}

} // namespace cpugauge
