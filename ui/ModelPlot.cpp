/*
 * Lays the model out with PlotLayout at the widget's size, font and device pixel ratio, then
 * paints it through one PlotPainter in a fixed order, back to front: grid, what the subclass draws
 * behind, steps, frame, the subclass's data, texts, and the focus frame. Both size hints ask the
 * same layout for its margins at a fixed width, then add room for the area.
 */
#include "ModelPlot.h"

#include "PlotPainter.h"

#include <QPainter>

namespace cpugauge {

namespace {

// Room for the plot itself beyond its axes, titles and legend.
constexpr qreal kHintedArea = 200;
constexpr qreal kLeastArea = 80;
constexpr int kHintedWidth = 560;
constexpr int kLeastWidth = 320;

} // namespace

ModelPlot::ModelPlot(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ModelPlot::SetModel(PlotModel model, const QString &description)
{
    FModel = std::move(model);
    setAccessibleDescription(description);
    updateGeometry();
    update();
}

PlotLayout ModelPlot::layoutAt(const QSizeF &size) const
{
    return PlotLayout(FModel, QFontMetricsF(font(), this), size, devicePixelRatioF());
}

PlotLayout ModelPlot::Layout() const
{
    return layoutAt(size());
}

// The tall trial height keeps the area from shrinking to its one-line least, so Margins() gives
// the full room above and below; that room depends on the width, through the legend's rows.
QSize ModelPlot::sizeHint() const
{
    const QSizeF margins = layoutAt(QSizeF(kHintedWidth, 1000)).Margins();
    return QSizeF(kHintedWidth, margins.height() + kHintedArea).toSize();
}

QSize ModelPlot::minimumSizeHint() const
{
    const QSizeF margins = layoutAt(QSizeF(kLeastWidth, 1000)).Margins();
    return QSizeF(kLeastWidth, margins.height() + kLeastArea).toSize();
}

void ModelPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    const PlotLayout layout = Layout();
    PlotPainter plot(painter, FModel, layout, palette());
    plot.Grid();
    PaintBehind(plot);
    plot.Steps();
    plot.Frame();
    PaintData(plot);
    plot.Texts();
    if (hasFocus())
        plot.Focus(rect());
}

} // namespace cpugauge
