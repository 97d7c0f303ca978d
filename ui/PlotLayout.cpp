/*
 * Sizes the margins from the widest tick labels, the titles, the wrapped legend and the baseline
 * note, sets the plot area on whole pixels, then places every text and swatch around it. The
 * constructor calls placeLegend twice: once to measure the legend's height for the bottom margin,
 * then to place it under the x title. X and Y map plot units into the area through each axis's
 * Fraction. Tick labels are thinned after they are measured, so that none crowds the next.
 */
#include "PlotLayout.h"

#include <algorithm>

namespace cpugauge {

namespace {
constexpr qreal kPad = 6;
constexpr qreal kGap = 4;

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

qreal widestLabel(const PlotAxis &axis, const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (const PlotAxis::Tick &tick : axis.ticks)
        widest = std::max(widest, metrics.horizontalAdvance(fromStd(tick.label)));
    return widest;
}

// The room between two labels in a row across, or in a column from the bottom up.
qreal roomBetween(const QRectF &before, const QRectF &after, bool across)
{
    return across ? after.left() - before.right() : before.top() - after.bottom();
}
} // namespace

PlotLayout::PlotLayout(const PlotModel &model, const QFontMetricsF &metrics, const QSizeF &size,
                       qreal devicePixelRatio)
    : FX(model.x), FY(model.y), FSize(size), FPixels(devicePixelRatio), FLineWidth(FPixels.Width(1))
{
    const qreal line = metrics.height();
    const qreal xLabels = widestLabel(model.x, metrics);
    // The left margin holds the widest y label with its gap and tick. It also holds half the
    // widest x label, which is centred on a tick that can fall on the area's left edge.
    const qreal left =
        std::max(kPad + widestLabel(model.y, metrics) + kGap + kTickLength, kPad + xLabels / 2);
    const qreal right = kPad + xLabels / 2;
    // The value axis's title above it, and half its top label.
    const qreal top = kPad + line + kGap + line / 2;
    const qreal legend = placeLegend(model, metrics, 0, false);
    // From the area's bottom down: tick, gap, the x labels' line, gap, the title's line, then two
    // gaps and the legend if it has rows, a gap and a line for the note if there is one, and the
    // pad.
    const qreal below = kTickLength + kGap + line + kGap + line + (legend > 0 ? 2 * kGap : 0) +
                        legend + (model.baselineNote.empty() ? 0 : kGap + line) + kPad;
    // std::max keeps the area at least a line wide and high when the widget is smaller than its
    // margins; each edge goes through Edge so the frame stands on whole pixels.
    FArea = QRectF(QPointF(FPixels.Edge(left), FPixels.Edge(top)),
                   QPointF(FPixels.Edge(std::max(left + line, size.width() - right)),
                           FPixels.Edge(std::max(top + line, size.height() - below))));
    placeTicks(metrics);
    placeTitles(metrics);
    // This top is the tick, four gaps and two lines below the area, the same sum that starts
    // below. The legend therefore lands in the room its first, unplaced pass reserved.
    placeLegend(model, metrics, FArea.bottom() + kTickLength + 4 * kGap + 2 * line, true);
    placeNote(model, metrics);
    if (model.marks.empty() && !model.emptyText.empty()) {
        const QString empty = fromStd(model.emptyText);
        const qreal width = metrics.horizontalAdvance(empty);
        FTexts.push_back(
            {Role::Empty, empty,
             QRectF(FArea.center().x() - width / 2, FArea.center().y() - line / 2, width, line)});
    }
}

qreal PlotLayout::X(double at) const
{
    return FArea.left() + FX.Fraction(at) * FArea.width();
}

qreal PlotLayout::Y(double at) const
{
    // Screen y grows downward, so the axis's fraction is taken up from the bottom; e.g. area from
    // 20 to 220 and fraction 0.25 give 220 - 50 = 170.
    return FArea.bottom() - FY.Fraction(at) * FArea.height();
}

void PlotLayout::placeTicks(const QFontMetricsF &metrics)
{
    const qreal line = metrics.height();
    std::vector<Text> labels;
    for (const PlotAxis::Tick &tick : FY.ticks) {
        const QString text = fromStd(tick.label);
        const qreal width = metrics.horizontalAdvance(text);
        labels.push_back({Role::YTick, text,
                          QRectF(FArea.left() - kTickLength - kGap - width, Y(tick.at) - line / 2,
                                 width, line)});
    }
    thin(labels, false);
    labels.clear();
    for (const PlotAxis::Tick &tick : FX.ticks) {
        const QString text = fromStd(tick.label);
        const qreal width = metrics.horizontalAdvance(text);
        labels.push_back(
            {Role::XTick, text,
             QRectF(X(tick.at) - width / 2, FArea.bottom() + kTickLength + kGap, width, line)});
    }
    thin(labels, true);
}

// With labels 30 wide whose centres are 35 apart, each neighbour has 5 of room, under 2 * kGap =
// 8, so stride 1 fails. Stride 2 then keeps labels 0, 2, 4, … with 40 between them. A stride equal
// to the count checks no pair and keeps the first label alone. An empty list adds nothing.
void PlotLayout::thin(const std::vector<Text> &labels, bool across)
{
    for (std::size_t stride = 1; stride <= labels.size(); ++stride) {
        bool crowded = false;
        for (std::size_t i = stride; i < labels.size() && !crowded; i += stride)
            crowded = roomBetween(labels[i - stride].rect, labels[i].rect, across) < 2 * kGap;
        if (crowded)
            continue;
        for (std::size_t i = 0; i < labels.size(); i += stride)
            FTexts.push_back(labels[i]);
        return;
    }
}

void PlotLayout::placeTitles(const QFontMetricsF &metrics)
{
    const qreal line = metrics.height();
    const qreal room = FSize.width() - 2 * kPad;
    const QString yTitle = metrics.elidedText(fromStd(FY.title), Qt::ElideRight, room);
    FTexts.push_back(
        {Role::YTitle, yTitle, QRectF(kPad, kPad, metrics.horizontalAdvance(yTitle), line)});
    const QString xTitle = metrics.elidedText(fromStd(FX.title), Qt::ElideRight, room);
    const qreal width = metrics.horizontalAdvance(xTitle);
    // The x title is centred under the area but held within the pads; e.g. an area centred at 40
    // and a title 100 wide give -10, raised to 6. The bounds cannot cross, because elision keeps
    // the title within the room.
    const qreal left =
        std::clamp(FArea.center().x() - width / 2, kPad, FSize.width() - kPad - width);
    FTexts.push_back({Role::XTitle, xTitle,
                      QRectF(left, FArea.bottom() + kTickLength + 2 * kGap + line, width, line)});
}

qreal PlotLayout::placeLegend(const PlotModel &model, const QFontMetricsF &metrics, qreal top,
                              bool place)
{
    const qreal line = metrics.height();
    const qreal swatchWidth = 1.5 * line;
    const qreal room = FSize.width() - 2 * kPad;
    qreal x = kPad, y = top;
    int rows = model.legend.empty() ? 0 : 1;
    for (const PlotModel::LegendEntry &entry : model.legend) {
        const QString text =
            metrics.elidedText(fromStd(entry.text), Qt::ElideRight, room - swatchWidth - kGap);
        const qreal width = swatchWidth + kGap + metrics.horizontalAdvance(text);
        if (x > kPad && x + width > kPad + room) {
            x = kPad;
            y += line + kGap;
            ++rows;
        }
        if (place) {
            FSwatches.push_back({entry.entry, QRectF(x, y, swatchWidth, line)});
            FTexts.push_back({Role::Legend, text,
                              QRectF(x + swatchWidth + kGap, y, width - swatchWidth - kGap, line)});
        }
        x += width + 4 * kGap;
    }
    return rows * line + std::max(rows - 1, 0) * kGap;
}

void PlotLayout::placeNote(const PlotModel &model, const QFontMetricsF &metrics)
{
    if (model.baselineNote.empty())
        return;
    QString note = fromStd(model.baselineNote);
    // The note is known to be non-empty here; only its first letter is raised. It sits on the
    // widget's last line above the pad, where below reserved it.
    note[0] = note[0].toUpper();
    note = metrics.elidedText(note, Qt::ElideRight, FSize.width() - 2 * kPad);
    const qreal line = metrics.height();
    FTexts.push_back(
        {Role::Note, note,
         QRectF(kPad, FSize.height() - kPad - line, metrics.horizontalAdvance(note), line)});
}

} // namespace cpugauge
