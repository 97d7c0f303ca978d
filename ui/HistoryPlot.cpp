#include "HistoryPlot.h"

#include "base/Format.h"
#include "cpu/CPU32.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace cpugauge {

namespace {

constexpr qreal kMarkRadius = 3.5;
constexpr qreal kMarkPen = 1.5;
// Room for the plot itself beyond its axes, titles and legend.
constexpr QSizeF kHintedArea(0, 200);
constexpr QSizeF kLeastArea(0, 80);
constexpr int kHintedWidth = 560;
constexpr int kLeastWidth = 320;

struct Colours {
    QColor text, frame, grid, accent, band, noted, step;
};

Colours coloursOf(const QPalette &palette)
{
    Colours colours;
    colours.text = palette.color(QPalette::Text);
    colours.frame = palette.color(QPalette::Mid);
    colours.grid = colours.frame;
    colours.grid.setAlphaF(0.4f);
    colours.accent = palette.color(QPalette::Highlight);
    colours.band = colours.accent;
    colours.band.setAlphaF(0.2f);
    colours.noted = QColor(0xc0, 0x39, 0x2b);
    colours.step = QColor(0xd3, 0x54, 0x00);
    return colours;
}

void drawMark(QPainter &painter, PlotModel::MarkKind kind, const QPointF &centre,
              const Colours &colours)
{
    switch (kind) {
    case PlotModel::MarkKind::Clean:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.text);
        painter.drawEllipse(centre, kMarkRadius, kMarkRadius);
        break;
    case PlotModel::MarkKind::Noted:
        painter.setPen(QPen(colours.noted, kMarkPen));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, kMarkRadius, kMarkRadius);
        break;
    case PlotModel::MarkKind::WrongAnswer: {
        painter.setPen(QPen(colours.noted, kMarkPen));
        const QPointF corner(kMarkRadius, kMarkRadius);
        painter.drawLine(centre - corner, centre + corner);
        painter.drawLine(centre + QPointF(-kMarkRadius, kMarkRadius),
                         centre + QPointF(kMarkRadius, -kMarkRadius));
        break;
    }
    }
}

QPen stepPen(const Colours &colours)
{
    return QPen(colours.step, kMarkPen, Qt::DashLine);
}

// The legend's sample of an entry: drawn as the plot draws what it names.
void drawSwatch(QPainter &painter, const HistoryPlotLayout::Swatch &swatch, const Colours &colours)
{
    using Entry = PlotModel::Entry;
    const QRectF &rect = swatch.rect;
    switch (swatch.entry) {
    case Entry::CleanRuns:
        drawMark(painter, PlotModel::MarkKind::Clean, rect.center(), colours);
        break;
    case Entry::NotedRuns:
        drawMark(painter, PlotModel::MarkKind::Noted, rect.center(), colours);
        break;
    case Entry::WrongAnswers:
        drawMark(painter, PlotModel::MarkKind::WrongAnswer, rect.center(), colours);
        break;
    case Entry::Band:
        painter.fillRect(rect.adjusted(0, rect.height() / 5, 0, -rect.height() / 5), colours.band);
        break;
    case Entry::Median:
        painter.setPen(QPen(colours.accent, kMarkPen));
        painter.drawLine(QPointF(rect.left(), rect.center().y()),
                         QPointF(rect.right(), rect.center().y()));
        break;
    case Entry::Steps:
        painter.setPen(stepPen(colours));
        painter.drawLine(QPointF(rect.center().x(), rect.top()),
                         QPointF(rect.center().x(), rect.bottom()));
        break;
    }
}

// The grid on every tick, labelled or not, and the ticks themselves outside the frame.
void drawGrid(QPainter &painter, const PlotModel &model, const HistoryPlotLayout &layout,
              const Colours &colours)
{
    const QRectF &area = layout.Area();
    const DevicePixels &pixels = layout.Pixels();
    const qreal width = layout.LineWidth();
    constexpr qreal tick = HistoryPlotLayout::kTickLength;
    // A line on the frame's edge lies inside it, where the frame covers it.
    const auto inside = [width](qreal at, qreal low, qreal high) {
        return std::clamp(at, low + width / 2, high - width / 2);
    };
    for (const PlotAxis::Tick &at : model.y.ticks) {
        const qreal y = inside(pixels.Line(layout.Y(at.at), width), area.top(), area.bottom());
        painter.setPen(QPen(colours.grid, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(QPen(colours.frame, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(area.left() - tick, y), QPointF(area.left(), y));
    }
    for (const PlotAxis::Tick &at : model.x.ticks) {
        const qreal x = inside(pixels.Line(layout.X(at.at), width), area.left(), area.right());
        painter.setPen(QPen(colours.grid, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(QPen(colours.frame, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + tick));
    }
}

void drawBand(QPainter &painter, const PlotModel &model, const HistoryPlotLayout &layout,
              const Colours &colours)
{
    if (!model.band)
        return;
    const QRectF &area = layout.Area();
    painter.fillRect(QRectF(QPointF(area.left(), layout.Y(model.band->upper)),
                            QPointF(area.right(), layout.Y(model.band->lower))),
                     colours.band);
    painter.setPen(QPen(colours.accent, kMarkPen, Qt::SolidLine, Qt::FlatCap));
    const qreal median = layout.Y(model.band->median);
    painter.drawLine(QPointF(area.left(), median), QPointF(area.right(), median));
}

QString whenText(std::int64_t timeMs, const DateStyle &dates)
{
    return QString::fromStdString(DateText(timeMs, dates) + " " + TimeText(timeMs, dates, false));
}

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
    if (runs.empty())
        return HistoryPlotLayout::EmptyText();
    const auto doubtful =
        std::count_if(runs.begin(), runs.end(), [](const StoredRun &run) { return run.Noted(); });
    const auto wrong = std::count_if(runs.begin(), runs.end(),
                                     [](const StoredRun &run) { return run.WrongAnswer(); });
    QString text =
        runs.size() == 1
            ? QStringLiteral("1 run on %1").arg(whenText(runs.front().timeMs, dates))
            : QStringLiteral("%1 runs from %2 to %3")
                  .arg(runs.size())
                  .arg(whenText(runs.front().timeMs, dates), whenText(runs.back().timeMs, dates));
    text += QStringLiteral(", %1 of them doubtful").arg(doubtful);
    if (wrong > 0)
        text += QStringLiteral(", %1 with a wrong answer").arg(wrong);
    text += QStringLiteral("; the latest %1.").arg(figureText(runs.back(), measurement, settings));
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

HistoryPlot::HistoryPlot(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HistoryPlot::SetRuns(std::vector<StoredRun> runs, Measurement measurement,
                          const FormatSettings &settings, const DateStyle &dates,
                          const std::vector<std::size_t> &steps)
{
    FRuns = std::move(runs);
    FModel = MakePlotModel(FRuns, measurement, settings, dates, steps);
    setAccessibleDescription(description(FRuns, measurement, FModel, settings, dates));
    updateGeometry();
    update();
}

HistoryPlotLayout HistoryPlot::layoutAt(const QSizeF &size) const
{
    return HistoryPlotLayout(FModel, QFontMetricsF(font(), this), size, devicePixelRatioF());
}

HistoryPlotLayout HistoryPlot::Layout() const
{
    return layoutAt(size());
}

QSize HistoryPlot::sizeHint() const
{
    const QSizeF margins = layoutAt(QSizeF(kHintedWidth, 1000)).Margins();
    return QSizeF(kHintedWidth, margins.height() + kHintedArea.height()).toSize();
}

QSize HistoryPlot::minimumSizeHint() const
{
    const QSizeF margins = layoutAt(QSizeF(kLeastWidth, 1000)).Margins();
    return QSizeF(kLeastWidth, margins.height() + kLeastArea.height()).toSize();
}

void HistoryPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    const HistoryPlotLayout layout = Layout();
    const Colours colours = coloursOf(palette());
    const QRectF &area = layout.Area();

    drawGrid(painter, FModel, layout, colours);
    drawBand(painter, FModel, layout, colours);
    painter.setPen(stepPen(colours));
    for (const double step : FModel.steps)
        painter.drawLine(QPointF(layout.X(step), area.top()),
                         QPointF(layout.X(step), area.bottom()));
    painter.setPen(
        QPen(colours.frame, layout.LineWidth(), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(layout.Pixels().Frame(area, layout.LineWidth()));
    for (const PlotModel::Mark &mark : FModel.marks)
        drawMark(painter, mark.kind, QPointF(layout.X(mark.x), layout.Y(mark.y)), colours);

    painter.setPen(colours.text);
    for (const HistoryPlotLayout::Text &text : layout.Texts())
        painter.drawText(text.rect, Qt::AlignCenter | Qt::TextDontClip, text.text);
    for (const HistoryPlotLayout::Swatch &swatch : layout.Swatches())
        drawSwatch(painter, swatch, colours);

    if (hasFocus()) {
        const qreal width = layout.Pixels().Width(2);
        painter.setPen(QPen(colours.accent, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(layout.Pixels().Frame(rect(), width));
    }
}

} // namespace cpugauge
