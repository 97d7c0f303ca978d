/*
 * Draws one model's parts where one layout puts them, each call painting over the ones made before
 * it, in the order its caller chooses. The painter, model and layout are held by reference for a
 * single paint. Colours are read from the palette once, at construction: text, frame and accent
 * from palette roles, grid and band as translucent copies of them, the rest fixed. lineOf gives
 * the pen for each entry, both to the plot's lines and to their legend samples; mark serves the
 * runs and their samples alike.
 */
#include "PlotPainter.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace cpugauge {

namespace {
constexpr qreal kMarkRadius = 3.5;
constexpr qreal kMarkPen = 1.5;
constexpr qreal kLevelPen = 2;
} // namespace

// Held by reference, so a PlotPainter must not outlive what it is given; ModelPlot builds it with
// the painter and layout on the stack for one paintEvent.
PlotPainter::PlotPainter(QPainter &painter, const PlotModel &model, const PlotLayout &layout,
                         const QPalette &palette)
    : FPainter(painter), FModel(model), FLayout(layout), FColours(coloursOf(palette))
{}

PlotPainter::Colours PlotPainter::coloursOf(const QPalette &palette)
{
    Colours colours;
    colours.text = palette.color(QPalette::Text);
    colours.frame = palette.color(QPalette::Mid);
    colours.grid = colours.frame;
    // The grid is the frame's colour made translucent and the band the accent's, so marks and
    // lines drawn under or over them still show.
    colours.grid.setAlphaF(0.4f);
    colours.accent = palette.color(QPalette::Highlight);
    colours.band = colours.accent;
    colours.band.setAlphaF(0.2f);
    colours.noted = QColor(0xc0, 0x39, 0x2b);
    colours.step = QColor(0xd3, 0x54, 0x00);
    colours.peak = colours.text;
    colours.sustained = QColor(0x8e, 0x44, 0xad);
    return colours;
}

void PlotPainter::Grid()
{
    const QRectF &area = FLayout.Area();
    const DevicePixels &pixels = FLayout.Pixels();
    const qreal width = FLayout.LineWidth();
    constexpr qreal tick = PlotLayout::kTickLength;
    // A line on the frame's edge lies inside it, where the frame covers it.
    const auto inside = [width](qreal at, qreal low, qreal high) {
        return std::clamp(at, low + width / 2, high - width / 2);
    };
    for (const PlotAxis::Tick &at : FModel.y.ticks) {
        const qreal y = inside(pixels.Line(FLayout.Y(at.at), width), area.top(), area.bottom());
        FPainter.setPen(QPen(FColours.grid, width, Qt::SolidLine, Qt::FlatCap));
        FPainter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        FPainter.setPen(QPen(FColours.frame, width, Qt::SolidLine, Qt::FlatCap));
        FPainter.drawLine(QPointF(area.left() - tick, y), QPointF(area.left(), y));
    }
    for (const PlotAxis::Tick &at : FModel.x.ticks) {
        const qreal x = inside(pixels.Line(FLayout.X(at.at), width), area.left(), area.right());
        FPainter.setPen(QPen(FColours.grid, width, Qt::SolidLine, Qt::FlatCap));
        FPainter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        FPainter.setPen(QPen(FColours.frame, width, Qt::SolidLine, Qt::FlatCap));
        FPainter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + tick));
    }
}

void PlotPainter::Band()
{
    if (!FModel.band)
        return;
    const QRectF &area = FLayout.Area();
    // Y is inverted, so the band's upper value gives the rectangle's top edge and its lower value
    // the bottom edge.
    FPainter.fillRect(QRectF(QPointF(area.left(), FLayout.Y(FModel.band->upper)),
                             QPointF(area.right(), FLayout.Y(FModel.band->lower))),
                      FColours.band);
    FPainter.setPen(QPen(FColours.accent, kMarkPen, Qt::SolidLine, Qt::FlatCap));
    const qreal median = FLayout.Y(FModel.band->median);
    FPainter.drawLine(QPointF(area.left(), median), QPointF(area.right(), median));
}

void PlotPainter::Steps()
{
    const QRectF &area = FLayout.Area();
    FPainter.setPen(lineOf(PlotModel::Entry::Steps));
    // Each step is an x position in plot units, drawn dashed from the area's top to its bottom.
    for (const double step : FModel.steps)
        FPainter.drawLine(QPointF(FLayout.X(step), area.top()),
                          QPointF(FLayout.X(step), area.bottom()));
}

void PlotPainter::Levels()
{
    const QRectF &area = FLayout.Area();
    for (const PlotModel::Level &level : FModel.levels) {
        FPainter.setPen(lineOf(level.entry));
        const qreal y = FLayout.Y(level.y);
        FPainter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
}

void PlotPainter::Frame()
{
    FPainter.setPen(
        QPen(FColours.frame, FLayout.LineWidth(), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    FPainter.setBrush(Qt::NoBrush);
    FPainter.drawRect(FLayout.Pixels().Frame(FLayout.Area(), FLayout.LineWidth()));
}

void PlotPainter::Marks()
{
    for (const PlotModel::Mark &at : FModel.marks)
        mark(at.kind, QPointF(FLayout.X(at.x), FLayout.Y(at.y)));
}

void PlotPainter::Line()
{
    if (FModel.marks.empty())
        return;
    // save and restore keep the clip to the area from reaching the frame, texts and focus frame
    // drawn after.
    FPainter.save();
    FPainter.setClipRect(FLayout.Area());
    QPolygonF line;
    for (const PlotModel::Mark &at : FModel.marks)
        line.append(QPointF(FLayout.X(at.x), FLayout.Y(at.y)));
    FPainter.setPen(lineOf(PlotModel::Entry::Slices));
    FPainter.setBrush(Qt::NoBrush);
    // One slice is a point, which a line of one point would not show.
    if (line.size() == 1)
        FPainter.drawEllipse(line.front(), kMarkPen, kMarkPen);
    else
        FPainter.drawPolyline(line);
    FPainter.restore();
}

void PlotPainter::Texts()
{
    FPainter.setPen(FColours.text);
    // Each rectangle was measured for its text, so centring it with no clip draws the text where
    // the layout put it, with no glyph cut at the edge.
    for (const PlotLayout::Text &text : FLayout.Texts())
        FPainter.drawText(text.rect, Qt::AlignCenter | Qt::TextDontClip, text.text);
    for (const PlotLayout::Swatch &each : FLayout.Swatches())
        swatch(each);
}

void PlotPainter::Focus(const QRectF &rect)
{
    // About two device pixels wide, set just inside rect so the whole focus frame lies within the
    // widget.
    const qreal width = FLayout.Pixels().Width(2);
    FPainter.setPen(QPen(FColours.accent, width));
    FPainter.setBrush(Qt::NoBrush);
    FPainter.drawRect(FLayout.Pixels().Frame(rect, width));
}

// Each kind differs in shape as well as colour. A clean run is filled with no pen, a noted one is
// a ring, and a wrong answer is an X whose arms reach the radius diagonally, 7 across each way.
void PlotPainter::mark(PlotModel::MarkKind kind, const QPointF &centre)
{
    switch (kind) {
    case PlotModel::MarkKind::Clean:
        FPainter.setPen(Qt::NoPen);
        FPainter.setBrush(FColours.text);
        FPainter.drawEllipse(centre, kMarkRadius, kMarkRadius);
        break;
    case PlotModel::MarkKind::Noted:
        FPainter.setPen(QPen(FColours.noted, kMarkPen));
        FPainter.setBrush(Qt::NoBrush);
        FPainter.drawEllipse(centre, kMarkRadius, kMarkRadius);
        break;
    case PlotModel::MarkKind::WrongAnswer: {
        FPainter.setPen(QPen(FColours.noted, kMarkPen));
        const QPointF corner(kMarkRadius, kMarkRadius);
        FPainter.drawLine(centre - corner, centre + corner);
        FPainter.drawLine(centre + QPointF(-kMarkRadius, kMarkRadius),
                          centre + QPointF(kMarkRadius, -kMarkRadius));
        break;
    }
    }
}

// The pen of each line the plot draws: dashed where it marks a moment or the best slice, so
// that the lines differ without their colours too.
QPen PlotPainter::lineOf(PlotModel::Entry entry) const
{
    switch (entry) {
    case PlotModel::Entry::Median:
        return QPen(FColours.accent, kMarkPen);
    case PlotModel::Entry::Steps:
        return QPen(FColours.step, kMarkPen, Qt::DashLine);
    case PlotModel::Entry::Slices:
        return QPen(FColours.accent, kMarkPen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    case PlotModel::Entry::Peak:
        return QPen(FColours.peak, kMarkPen, Qt::DashLine, Qt::FlatCap);
    case PlotModel::Entry::Sustained:
        return QPen(FColours.sustained, kLevelPen, Qt::SolidLine, Qt::FlatCap);
    case PlotModel::Entry::CleanRuns:
    case PlotModel::Entry::NotedRuns:
    case PlotModel::Entry::WrongAnswers:
    case PlotModel::Entry::Band:
        break;
    }
    // Entries shown as marks or a fill have no line of their own, so they get a plain pen in the
    // text colour.
    return QPen(FColours.text, kMarkPen);
}

// Each sample fills its swatch, 1.5 lines wide and one high. Marks sit at its centre, and the band
// is trimmed by a fifth of the height at the top and bottom. Steps stand upright as on the plot.
// Slices zigzag through points a sixth of the width either side of the centre, 3 up and down. The
// level and median lines run straight across.
void PlotPainter::swatch(const PlotLayout::Swatch &swatch)
{
    using Entry = PlotModel::Entry;
    const QRectF &rect = swatch.rect;
    const QPointF left(rect.left(), rect.center().y());
    const QPointF right(rect.right(), rect.center().y());
    switch (swatch.entry) {
    case Entry::CleanRuns:
        mark(PlotModel::MarkKind::Clean, rect.center());
        break;
    case Entry::NotedRuns:
        mark(PlotModel::MarkKind::Noted, rect.center());
        break;
    case Entry::WrongAnswers:
        mark(PlotModel::MarkKind::WrongAnswer, rect.center());
        break;
    case Entry::Band:
        FPainter.fillRect(rect.adjusted(0, rect.height() / 5, 0, -rect.height() / 5),
                          FColours.band);
        break;
    case Entry::Steps:
        FPainter.setPen(lineOf(swatch.entry));
        FPainter.drawLine(QPointF(rect.center().x(), rect.top()),
                          QPointF(rect.center().x(), rect.bottom()));
        break;
    case Entry::Slices:
        FPainter.setPen(lineOf(swatch.entry));
        FPainter.drawPolyline(QPolygonF{left, rect.center() + QPointF(-rect.width() / 6, -3),
                                        rect.center() + QPointF(rect.width() / 6, 3), right});
        break;
    case Entry::Median:
    case Entry::Peak:
    case Entry::Sustained:
        FPainter.setPen(lineOf(swatch.entry));
        FPainter.drawLine(left, right);
        break;
    }
}

} // namespace cpugauge
