/*
 * Computes, in the constructor and once only, every rectangle the every-core chart needs. Margins
 * are sized from the widest names, figures and tick labels, and a frame is snapped to device
 * pixels. Then come the legend, the rows of bars and the scale's labels, in that order. Each place
 * step appends to FTexts, FBars or FSwatches, which the accessors hand out unchanged afterwards.
 * LeastSize uses the same marginsFor as the constructor, so the least size and the real layout
 * agree on their margins.
 */
#include "CoresChartLayout.h"

#include <algorithm>
#include <cmath>

namespace cpugauge {

namespace {
// Padding between the widget's edges and anything drawn, in logical pixels.
constexpr qreal kPad = 6;
// Space between a text and the frame, or between neighbouring texts.
constexpr qreal kGap = 4;
// Between one processor's pair of bars and the next.
constexpr qreal kRowGap = 2 * kGap;
// Bars thicker than this say no more.
constexpr qreal kThickestInLines = 2.5;

// The greatest horizontal advance among texts, or 0 for an empty list, so an empty side takes only
// its padding.
qreal widest(const QStringList &texts, const QFontMetricsF &metrics)
{
    qreal width = 0;
    for (const QString &text : texts)
        width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

QStringList tickLabels(const PlotAxis &scale)
{
    QStringList labels;
    for (const PlotAxis::Tick &tick : scale.ticks)
        labels.append(QString::fromStdString(tick.label));
    return labels;
}

QString legendText(bool together)
{
    return together ? QStringLiteral("together") : QStringLiteral("alone");
}
} // namespace

// Left and right hold the widest name and the widest figure, but each is at least half the widest
// tick label, so a label centred on the frame's first or last tick stays in the widget. E.g. names
// 40 wide give max(6 + 40 + 4, 6 + half) = 50 unless half a tick label exceeds 44. Bottom stacks
// the tick, the labels' line and the title's line with gaps, as placeScale lays them.
CoresChartLayout::Margins CoresChartLayout::marginsFor(const QList<Bar> &bars,
                                                       const PlotAxis &scale,
                                                       const QFontMetricsF &metrics)
{
    QStringList names, figures;
    for (const Bar &bar : bars) {
        names.append(bar.name);
        figures << bar.aloneText << bar.togetherText;
    }
    const qreal line = metrics.height();
    const qreal halfTick = widest(tickLabels(scale), metrics) / 2;
    Margins margins;
    margins.left = std::max(kPad + widest(names, metrics) + kGap, kPad + halfTick);
    margins.right = std::max(kPad + widest(figures, metrics) + kGap, kPad + halfTick);
    margins.top = kPad + line + 2 * kGap;
    margins.bottom = kTickLength + kGap + line + kGap + line + kPad;
    return margins;
}

// Each row wants two bars a line thick plus the row gap, and there is at least one line when there
// are no rows. The width fits half the tick labels side by side with two gaps each, or eight lines
// if that is more. E.g. 5 labels 30 wide: 5 × 38 / 2 = 95. Both sums are rounded up to whole
// pixels.
QSizeF CoresChartLayout::LeastSize(const QList<Bar> &bars, const PlotAxis &scale,
                                   const QFontMetricsF &metrics)
{
    const Margins margins = marginsFor(bars, scale, metrics);
    const qreal line = metrics.height();
    // Each bar as tall as its figure, and the scale's labels side by side.
    const qreal rows = static_cast<qreal>(bars.size()) * (2 * line + kRowGap);
    const qreal scaleWidth = static_cast<qreal>(scale.ticks.size()) *
                             (widest(tickLabels(scale), metrics) + 2 * kGap) / 2;
    return {std::ceil(margins.left + std::max(scaleWidth, 8 * line) + margins.right),
            std::ceil(margins.top + std::max(rows, line) + margins.bottom)};
}

// FLineWidth is taken from FPixels in the initialiser, which works because FPixels is declared
// before it. Legend, rows and scale are placed only after FArea, since rows and scale read it
// directly and through X.
CoresChartLayout::CoresChartLayout(const QList<Bar> &bars, const PlotAxis &scale,
                                   const QFontMetricsF &metrics, const QSizeF &size,
                                   qreal devicePixelRatio)
    : FScale(scale), FSize(size), FPixels(devicePixelRatio), FLineWidth(FPixels.Width(1))
{
    const Margins margins = marginsFor(bars, scale, metrics);
    const qreal line = metrics.height();
    // Corners lie on device-pixel edges, and the frame never shrinks below one line either way, so
    // a widget smaller than LeastSize still gets a frame that then runs into the margins.
    FArea =
        QRectF(QPointF(FPixels.Edge(margins.left), FPixels.Edge(margins.top)),
               QPointF(FPixels.Edge(std::max(margins.left + line, size.width() - margins.right)),
                       FPixels.Edge(std::max(margins.top + line, size.height() - margins.bottom))));
    placeLegend(metrics);
    placeRows(bars, metrics);
    placeScale(metrics);
}

// Scales the axis's Fraction by the frame's width from its left edge: a fraction of 0.5 on a frame
// from 50 to 250 gives 150.
qreal CoresChartLayout::X(double kwips) const
{
    return FArea.left() + FScale.Fraction(kwips) * FArea.width();
}

// Two entries left to right from the padding, alone first. Each has a square swatch 0.7 lines
// wide, lowered 0.15 lines so it sits centred on the text line, then the word, then four gaps
// before the next.
void CoresChartLayout::placeLegend(const QFontMetricsF &metrics)
{
    const qreal line = metrics.height();
    qreal x = kPad;
    for (const bool together : {false, true}) {
        const QString text = legendText(together);
        const qreal width = metrics.horizontalAdvance(text);
        FSwatches.push_back({QRectF(x, kPad + line * 0.15, line * 0.7, line * 0.7), together});
        x += line * 0.7 + kGap;
        FTexts.push_back({Role::Legend, text, QRectF(x, kPad, width, line)});
        x += width + 4 * kGap;
    }
}

// The rows share the frame's height; each pair of bars stands in the middle of its share.
void CoresChartLayout::placeRows(const QList<Bar> &bars, const QFontMetricsF &metrics)
{
    // With no bars there is no share to divide, and the division below would be by zero.
    if (bars.isEmpty())
        return;
    const qreal line = metrics.height();
    const qreal share = FArea.height() / static_cast<qreal>(bars.size());
    // Half the share less the row gap, capped at 2.5 lines. E.g. frame 200 high, 4 bars: share 50,
    // (50 − 8) / 2 = 21, but with an 8-pixel line the cap of 20 wins.
    const qreal thickness = std::min((share - kRowGap) / 2, kThickestInLines * line);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const Bar &bar = bars[i];
        // The pair, 2 × thickness tall, is centred in its share. Alone runs from top to middle and
        // together from middle down, and the name is centred on middle.
        const qreal top = FArea.top() + static_cast<qreal>(i) * share + (share - 2 * thickness) / 2;
        const qreal middle = top + thickness;
        const qreal nameWidth = metrics.horizontalAdvance(bar.name);
        FTexts.push_back(
            {Role::Name, bar.name,
             QRectF(FArea.left() - kGap - nameWidth, middle - line / 2, nameWidth, line)});
        // A bar is added only for a positive rate, from the frame's left edge to X(kwips). A
        // non-empty figure is still placed right of the frame, centred on the bar's slot, so a
        // text saying why there is no rate keeps its place.
        const auto place = [&](double kwips, const QString &figure, qreal barTop, bool together) {
            if (kwips > 0)
                FBars.push_back(
                    {QRectF(QPointF(FArea.left(), barTop), QPointF(X(kwips), barTop + thickness)),
                     together});
            if (figure.isEmpty())
                return;
            FTexts.push_back({Role::Figure, figure,
                              QRectF(FArea.right() + kGap, barTop + thickness / 2 - line / 2,
                                     metrics.horizontalAdvance(figure), line)});
        };
        place(bar.alone, bar.aloneText, top, false);
        place(bar.together, bar.togetherText, middle, true);
    }
}

// The scale's labels under their ticks, every one that has room beside the last shown.
void CoresChartLayout::placeScale(const QFontMetricsF &metrics)
{
    const qreal line = metrics.height();
    // Starts below the tick marks and a gap, matching the bottom margin in marginsFor.
    const qreal top = FArea.bottom() + kTickLength + kGap;
    // Far to the left so that the first label always fits.
    qreal freeFrom = -1e9;
    for (const PlotAxis::Tick &tick : FScale.ticks) {
        const QString text = QString::fromStdString(tick.label);
        const qreal width = metrics.horizontalAdvance(text);
        const QRectF rect(X(tick.at) - width / 2, top, width, line);
        // An overlapping label is skipped and the next tick is tried against the same limit, so
        // crowded labels thin out rather than collide.
        if (rect.left() < freeFrom)
            continue;
        FTexts.push_back({Role::Tick, text, rect});
        freeFrom = rect.right() + 2 * kGap;
    }
    // The title is elided to the widget's width less both paddings and centred under the frame. It
    // is then clamped to stay inside the padding; since elision keeps it no wider than the room,
    // the clamp's upper bound never falls below kPad.
    const QString title = metrics.elidedText(QString::fromStdString(FScale.title), Qt::ElideRight,
                                             FSize.width() - 2 * kPad);
    const qreal width = metrics.horizontalAdvance(title);
    FTexts.push_back({Role::Title, title,
                      QRectF(std::clamp(FArea.center().x() - width / 2, kPad,
                                        std::max(kPad, FSize.width() - kPad - width)),
                             top + line + kGap, width, line)});
}

} // namespace cpugauge
