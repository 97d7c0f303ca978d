#include "CoresChart.h"

#include "measure/Measurement.h"
#include "plot/ValueAxis.h"

#include <QPainter>

#include <algorithm>

namespace cpugauge {

namespace {
// Bars as thick as a line of text or more; the dialog gives them its height.
constexpr qreal kHintedThickness = 1.6;
} // namespace

CoresChart::CoresChart(QWidget *parent) : QWidget(parent)
{
    SetResult({}, FormatSettings());
}

void CoresChart::SetResult(const CoresResult &result, const FormatSettings &settings)
{
    FBars.clear();
    QStringList lines;
    double most = 0;
    for (const CoreRow &row : result.rows) {
        const QString name = QStringLiteral("processor %1").arg(row.cpu);
        if (!row.Measured()) {
            const QString why =
                row.WrongAnswer() ? QStringLiteral("wrong answer") : QStringLiteral("not measured");
            FBars.append({name, 0, 0, why, QString()});
            lines.append(name + QStringLiteral(": ") + why);
            continue;
        }
        const QString alone = QString::fromStdString(WhetstoneText(row.alone.median, settings));
        const QString together =
            QString::fromStdString(WhetstoneText(row.together.median, settings));
        FBars.append({name, row.alone.median, row.together.median, alone, together});
        most = std::max({most, row.alone.median, row.together.median});
        lines.append(
            QStringLiteral("%1: alone %2 KWIPS, together %3 KWIPS").arg(name, alone, together));
    }
    FScale = ZeroBasedAxis("Whetstone (KWIPS)", most, settings);
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
    setToolTip(accessibleDescription());
    updateGeometry();
    update();
}

CoresChartLayout CoresChart::Layout() const
{
    return CoresChartLayout(FBars, FScale, QFontMetricsF(font(), this), size(),
                            devicePixelRatioF());
}

QSize CoresChart::minimumSizeHint() const
{
    return CoresChartLayout::LeastSize(FBars, FScale, QFontMetricsF(font(), this)).toSize();
}

QSize CoresChart::sizeHint() const
{
    const QSize least = minimumSizeHint();
    const qreal line = QFontMetricsF(font(), this).height();
    return {least.width(),
            least.height() + static_cast<int>(FBars.size() * 2 * (kHintedThickness - 1) * line)};
}

QColor CoresChart::AloneColour() const
{
    return palette().color(QPalette::Active, QPalette::Highlight);
}

QColor CoresChart::TogetherColour() const
{
    return AloneColour().darker(170);
}

void CoresChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const CoresChartLayout layout = Layout();
    const QRectF &area = layout.Area();
    const qreal width = layout.LineWidth();
    const DevicePixels &pixels = layout.Pixels();
    const QColor frame = palette().color(QPalette::Mid);
    QColor grid = frame;
    grid.setAlphaF(0.4f);

    painter.fillRect(area, palette().color(QPalette::Base));
    for (const PlotAxis::Tick &tick : FScale.ticks) {
        const qreal x = std::clamp(pixels.Line(layout.X(tick.at), width), area.left() + width / 2,
                                   area.right() - width / 2);
        painter.setPen(QPen(grid, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(QPen(frame, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, area.bottom()),
                         QPointF(x, area.bottom() + CoresChartLayout::kTickLength));
    }
    const auto colour = [this](bool together) {
        return together ? TogetherColour() : AloneColour();
    };
    for (const CoresChartLayout::Block &bar : layout.Bars())
        painter.fillRect(bar.rect, colour(bar.together));
    for (const CoresChartLayout::Block &swatch : layout.Swatches())
        painter.fillRect(swatch.rect, colour(swatch.together));
    // Mitred, so that the corners are as whole as the sides.
    painter.setPen(QPen(frame, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(pixels.Frame(area, width));

    painter.setPen(palette().color(QPalette::WindowText));
    for (const CoresChartLayout::Text &text : layout.Texts())
        painter.drawText(text.rect, Qt::AlignCenter | Qt::TextDontClip, text.text);
}

} // namespace cpugauge
