#pragma once

#include "ModelPlot.h"
#include "PlotLayout.h"

#include <QStringList>
#include <QTest>
#include <QWidget>

// The texts of one role, in the order the plot lays them out.
inline QStringList TextsOf(const cpugauge::PlotLayout &layout, cpugauge::PlotLayout::Role role)
{
    QStringList texts;
    for (const cpugauge::PlotLayout::Text &text : layout.Texts())
        if (text.role == role)
            texts.append(text.text);
    return texts;
}

// Every text of a plot inside the widget and clear of the frame (but the text of an empty plot,
// which stands in it), of the legend's samples and of each other; the frame on whole pixels of
// the screen.
inline void VerifyNothingMeets(const QWidget &plot, const cpugauge::PlotLayout &layout)
{
    using Role = cpugauge::PlotLayout::Role;
    const QRectF area = layout.Area();
    const qreal ratio = plot.devicePixelRatioF();
    for (const qreal edge : {area.left(), area.top(), area.right(), area.bottom()})
        QVERIFY2(qFuzzyCompare(edge * ratio + 1, qRound(edge * ratio) + 1.0),
                 qPrintable(QStringLiteral("frame edge at %1").arg(edge)));
    const auto &texts = layout.Texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto &text = texts[i];
        const QString what = QStringLiteral("\"%1\" at %2,%3 %4x%5 (frame %6,%7 %8x%9)")
                                 .arg(text.text)
                                 .arg(text.rect.x())
                                 .arg(text.rect.y())
                                 .arg(text.rect.width())
                                 .arg(text.rect.height())
                                 .arg(area.x())
                                 .arg(area.y())
                                 .arg(area.width())
                                 .arg(area.height());
        QVERIFY2(QRectF(plot.rect()).contains(text.rect), qPrintable(what));
        QVERIFY2(text.role == Role::Empty ? area.contains(text.rect) : !text.rect.intersects(area),
                 qPrintable(what));
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            QVERIFY2(!text.rect.intersects(texts[j].rect),
                     qPrintable(what + QStringLiteral(" meets ") + texts[j].text));
        for (const auto &swatch : layout.Swatches())
            QVERIFY2(!text.rect.intersects(swatch.rect), qPrintable(what));
    }
}

// How many pixels of the frame's four sides, a pixel in from their ends, are not in its colour;
// and how many outside it, above and to the right, are (ticks stand out left and below).
inline std::pair<int, int> FrameMisses(const QImage &image, const QRectF &area, const QColor &frame)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect outer((area.topLeft() * ratio).toPoint(), (area.size() * ratio).toSize());
    int wrong = 0;
    for (int x = outer.left() + 1; x < outer.right() - 1; ++x)
        for (const int y : {outer.top(), outer.bottom()})
            wrong += image.pixel(x, y) != frame.rgb();
    for (int y = outer.top() + 1; y < outer.bottom() - 1; ++y)
        for (const int x : {outer.left(), outer.right()})
            wrong += image.pixel(x, y) != frame.rgb();
    int outside = 0;
    for (int x = outer.left(); x <= outer.right() + 1; ++x)
        outside += image.pixel(x, outer.top() - 1) == frame.rgb();
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        outside += image.pixel(outer.right() + 1, y) == frame.rgb();
    return {wrong, outside};
}

// From the least size the plot allows to a large one, at the screen's density: the margins hold
// their labels, at least leastXTicks times and two values are written, and the frame is drawn
// whole. What is drawn over the frame (a cross on its foot, a line across its sides) may cover a
// few of its pixels.
inline void VerifyLaidOutAtEverySize(cpugauge::ModelPlot &plot, qsizetype leastXTicks)
{
    using Role = cpugauge::PlotLayout::Role;
    const QColor frame = plot.palette().color(QPalette::Mid);
    for (const QSize size :
         {plot.minimumSizeHint(), QSize(420, 300), plot.sizeHint(), QSize(901, 613)}) {
        plot.resize(size);
        const cpugauge::PlotLayout layout = plot.Layout();
        VerifyNothingMeets(plot, layout);
        QVERIFY(TextsOf(layout, Role::XTick).size() >= leastXTicks);
        QVERIFY(TextsOf(layout, Role::YTick).size() >= 2);
        const auto [wrong, outside] = FrameMisses(plot.grab().toImage(), layout.Area(), frame);
        QCOMPARE(outside, 0);
        QVERIFY2(wrong < 20, qPrintable(QStringLiteral("%1 pixels of the frame at %2x%3 not drawn")
                                            .arg(wrong)
                                            .arg(size.width())
                                            .arg(size.height())));
    }
}
