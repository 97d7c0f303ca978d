#pragma once

#include "DevicePixels.h"
#include "plot/PlotAxis.h"

#include <QFontMetricsF>
#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

namespace cpugauge {

// Where each part of the every-core chart stands in a widget of a given size, font and screen
// density: a row per processor with its name left of the frame and its figures right of it, its
// two bars as thick as the height allows, the KWIPS scale under the frame with round ticks and a
// grid, and the legend above. The frame lies on whole pixels; no text meets it or another text.
// CoresChart draws it; tests read it.
class CoresChartLayout {
public:
    struct Bar {
        QString name;
        double alone = 0, together = 0;  // KWIPS; 0 where it has none
        QString aloneText, togetherText; // the figures, or why there are none
    };
    enum class Role { Legend, Name, Figure, Tick, Title };
    struct Text {
        Role role;
        QString text;
        QRectF rect;
    };
    struct Block {
        QRectF rect;
        bool together = false; // drawn in the colour for together, else for alone
    };

    CoresChartLayout(const QList<Bar> &bars, const PlotAxis &scale, const QFontMetricsF &metrics,
                     const QSizeF &size, qreal devicePixelRatio);

    // The least room that shows every row with its figures beside it.
    static QSizeF LeastSize(const QList<Bar> &bars, const PlotAxis &scale,
                            const QFontMetricsF &metrics);

    // The frame's outer edges, on whole pixels.
    const QRectF &Area() const { return FArea; }
    const DevicePixels &Pixels() const { return FPixels; }
    qreal LineWidth() const { return FLineWidth; }
    const std::vector<Text> &Texts() const { return FTexts; }
    const std::vector<Block> &Bars() const { return FBars; }
    // The legend's two samples, alone and together.
    const std::vector<Block> &Swatches() const { return FSwatches; }
    qreal X(double kwips) const;

    static constexpr qreal kTickLength = 4;

private:
    struct Margins {
        qreal left = 0, top = 0, right = 0, bottom = 0;
    };
    static Margins marginsFor(const QList<Bar> &bars, const PlotAxis &scale,
                              const QFontMetricsF &metrics);
    void placeLegend(const QFontMetricsF &metrics);
    void placeRows(const QList<Bar> &bars, const QFontMetricsF &metrics);
    void placeScale(const QFontMetricsF &metrics);

    PlotAxis FScale;
    QSizeF FSize;
    DevicePixels FPixels;
    qreal FLineWidth;
    QRectF FArea;
    std::vector<Text> FTexts;
    std::vector<Block> FBars;
    std::vector<Block> FSwatches;
};

} // namespace cpugauge
