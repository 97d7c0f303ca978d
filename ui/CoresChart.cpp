/*
 * Paints a bar chart of per-processor Whetstone results and gives the same figures as text.
 * SetResult turns each CoreRow into a Bar, with zero values for rows that were not measured, and
 * into a line of text; the lines become the accessible description and the tooltip, and the widget
 * then asks for new geometry and a repaint. sizeHint and paintEvent both read FBars and must agree
 * on a row's height. paintEvent draws a legend, then each name with two bars scaled against the
 * largest value.
 */
#include "CoresChart.h"

#include "measure/Measurement.h"

#include <QPainter>

#include <algorithm>

namespace cpugauge {

namespace {
// Shared by sizeHint and paintEvent: each processor takes two bars and a gap, 2*10+6 = 26 pixels.
constexpr int kBarHeight = 10;
constexpr int kGap = 6;
constexpr int kMargin = 4;
} // namespace

CoresChart::CoresChart(QWidget *parent) : QWidget(parent) {}

void CoresChart::SetResult(const CoresResult &result, const FormatSettings &settings)
{
    FBars.clear();
    QStringList lines;
    for (const CoreRow &row : result.rows) {
        const QString name = QStringLiteral("processor %1").arg(row.cpu);
        if (!row.Measured()) {
            // Rows that were not measured keep a zero-length entry, so their names still appear in
            // order.
            FBars.append({name, 0, 0});
            lines.append(name + (row.WrongAnswer() ? QStringLiteral(": wrong answer")
                                                   : QStringLiteral(": not measured")));
            continue;
        }
        FBars.append({name, row.alone.median, row.together.median});
        lines.append(
            QStringLiteral("%1: alone %2 KWIPS, together %3 KWIPS")
                .arg(name, QString::fromStdString(WhetstoneText(row.alone.median, settings)),
                     QString::fromStdString(WhetstoneText(row.together.median, settings))));
    }
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
    setToolTip(accessibleDescription());
    // The height grows with the number of rows, so layouts must read the new sizeHint.
    updateGeometry();
    update();
}

QSize CoresChart::sizeHint() const
{
    const int rowHeight = 2 * kBarHeight + kGap;
    // With four processors and a 16-pixel font: 8 + 16 + 6 + 4*26 = 134 pixels high.
    return {320, kMargin * 2 + fontMetrics().height() + kGap +
                     static_cast<int>(FBars.size()) * rowHeight};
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
    const QFontMetrics metrics = fontMetrics();
    const QColor aloneColour = AloneColour();
    const QColor togetherColour = TogetherColour();

    // The legend first, then each processor's name and its two bars.
    int y = kMargin;
    int x = kMargin;
    for (const auto &[text, colour] : {std::pair{QStringLiteral("alone"), aloneColour},
                                       std::pair{QStringLiteral("together"), togetherColour}}) {
        painter.fillRect(x, y + (metrics.height() - kBarHeight) / 2, kBarHeight, kBarHeight,
                         colour);
        x += kBarHeight + kGap;
        painter.drawText(x, y + metrics.ascent(), text);
        // Three gaps separate the two legend entries.
        x += metrics.horizontalAdvance(text) + 3 * kGap;
    }
    y += metrics.height() + kGap;

    int nameWidth = 0;
    double most = 0;
    for (const Bar &bar : FBars) {
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(bar.name));
        most = std::max({most, bar.alone, bar.together});
    }
    const int left = kMargin + nameWidth + kGap;
    // At least one pixel, so a widget narrower than its names still gets a positive span.
    const int span = std::max(1, width() - left - kMargin);
    const auto length = [&](double kwips) {
        // With most 2000 and span 300, 1500 KWIPS is drawn 225 pixels long; when no row has a
        // value, most stays 0 and every bar gets length 0 instead of dividing by zero.
        return most > 0 ? static_cast<int>(kwips / most * span) : 0;
    };
    for (const Bar &bar : FBars) {
        painter.setPen(palette().color(QPalette::WindowText));
        // The baseline sits half an ascent below the line between a row's two bars.
        painter.drawText(kMargin, y + kBarHeight + metrics.ascent() / 2, bar.name);
        painter.fillRect(left, y, length(bar.alone), kBarHeight, aloneColour);
        painter.fillRect(left, y + kBarHeight, length(bar.together), kBarHeight, togetherColour);
        y += 2 * kBarHeight + kGap;
    }
}

} // namespace cpugauge
