#include "HistoryPlot.h"

#include "history/Comparison.h"
#include "measure/MeasurementTable.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace cpugauge {

namespace {
// In the units people read: the speed index is kept in hundredths and read in whole points.
double shownScale(const StoredRun &run)
{
    const MeasurementRow *row = RowOfKey(run.measurement);
    return row ? row->scale : 1;
}
} // namespace

HistoryPlot::HistoryPlot(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 160);
}

void HistoryPlot::SetRuns(std::vector<StoredRun> runs)
{
    FRuns = std::move(runs);
    const auto doubtful =
        std::count_if(FRuns.begin(), FRuns.end(), [](const StoredRun &run) { return run.Noted(); });
    setAccessibleDescription(
        FRuns.empty()
            ? tr("No runs are kept.")
            : tr("%1 runs from %2 to %3, %4 of them doubtful; the latest %5.")
                  .arg(FRuns.size())
                  .arg(QDateTime::fromMSecsSinceEpoch(FRuns.front().timeMs).toString(Qt::ISODate))
                  .arg(QDateTime::fromMSecsSinceEpoch(FRuns.back().timeMs).toString(Qt::ISODate))
                  .arg(doubtful)
                  .arg(QString::number(FRuns.back().value / shownScale(FRuns.back()), 'f', 2)));
    update();
}

void HistoryPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    const QRectF area = QRectF(rect()).adjusted(70, 12, -12, -28);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    painter.setPen(palette().color(QPalette::Text));
    if (FRuns.empty()) {
        painter.drawText(area, Qt::AlignCenter, tr("No runs are kept."));
        return;
    }
    const auto band = CleanBand(FRuns, FRuns.back().measurement, FRuns.back().fingerprint);
    auto [lowest, highest] =
        std::minmax_element(FRuns.begin(), FRuns.end(), [](const StoredRun &a, const StoredRun &b) {
            return a.value < b.value;
        });
    double low = lowest->value, high = highest->value;
    if (band) {
        low = std::min(low, band->lower);
        high = std::max(high, band->upper);
    }
    const double pad = high > low ? (high - low) * 0.05 : std::max(1.0, high * 0.05);
    const double first = double(FRuns.front().timeMs), last = double(FRuns.back().timeMs);
    const auto x = [&](const StoredRun &run) {
        return last > first
                   ? area.left() + (double(run.timeMs) - first) / (last - first) * area.width()
                   : area.center().x();
    };
    const auto y = [&](double value) {
        return area.bottom() - (value - low + pad) / (high - low + 2 * pad) * area.height();
    };

    const QColor accent = palette().color(QPalette::Highlight);
    if (band) {
        QColor fill = accent;
        fill.setAlphaF(0.2f);
        painter.fillRect(
            QRectF(QPointF(area.left(), y(band->upper)), QPointF(area.right(), y(band->lower))),
            fill);
        painter.setPen(QPen(accent, 1.5));
        painter.drawLine(QPointF(area.left(), y(band->median)),
                         QPointF(area.right(), y(band->median)));
    }
    for (const StoredRun &run : FRuns) {
        const QPointF centre(x(run), y(run.value));
        if (run.Noted()) {
            painter.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.5));
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette().color(QPalette::Text));
        }
        painter.drawEllipse(centre, 3.5, 3.5);
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.setBrush(Qt::NoBrush);
    const double shown = shownScale(FRuns.back());
    for (const double value : {low, high})
        painter.drawText(QRectF(0, y(value) - 8, area.left() - 6, 16),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(value / shown, 'f', 2));
    const QRectF dates(area.left(), area.bottom() + 4, area.width(), 20);
    painter.drawText(dates, Qt::AlignLeft,
                     QDateTime::fromMSecsSinceEpoch(FRuns.front().timeMs).toString(Qt::ISODate));
    painter.drawText(dates, Qt::AlignRight,
                     QDateTime::fromMSecsSinceEpoch(FRuns.back().timeMs).toString(Qt::ISODate));
}

} // namespace cpugauge
