#pragma once

#include "DevicePixels.h"
#include "plot/PlotModel.h"

#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <vector>

namespace cpugauge {

// Where each part of a plot stands in a widget of a given size, font and screen density: the plot
// area, framed on whole pixels; every text in a rectangle of its measured size; the legend's
// samples. The margins are as wide as the labels they hold, and labels that would crowd each other
// are thinned, so no text meets the frame or another text. HistoryPlot and SustainedPlot draw it;
// tests read it.
class PlotLayout {
public:
    enum class Role { XTick, YTick, XTitle, YTitle, Legend, Note, Empty };
    struct Text {
        Role role;
        QString text;
        QRectF rect;
    };
    struct Swatch {
        PlotModel::Entry entry;
        QRectF rect;
    };

    PlotLayout(const PlotModel &model, const QFontMetricsF &metrics, const QSizeF &size,
               qreal devicePixelRatio);

    // The plot area: the frame's outer edges, on whole pixels.
    const QRectF &Area() const { return FArea; }
    const DevicePixels &Pixels() const { return FPixels; }
    // The frame's and the grid's lines: about a pixel, on whole pixels of the screen.
    qreal LineWidth() const { return FLineWidth; }
    const std::vector<Text> &Texts() const { return FTexts; }
    const std::vector<Swatch> &Swatches() const { return FSwatches; }
    // The room taken around the area.
    QSizeF Margins() const { return FSize - FArea.size(); }

    // A place in plot units, in the widget.
    qreal X(double at) const;
    qreal Y(double at) const;

    static constexpr qreal kTickLength = 4;

private:
    void placeTicks(const QFontMetricsF &metrics);
    void placeTitles(const QFontMetricsF &metrics);
    // The legend's height; its entries placed from top down when place is set.
    qreal placeLegend(const PlotModel &model, const QFontMetricsF &metrics, qreal top, bool place);
    void placeNote(const PlotModel &model, const QFontMetricsF &metrics);
    // Keeps every first, every second, ... label, the fewest dropped for none to crowd the next.
    void thin(const std::vector<Text> &labels, bool across);

    PlotAxis FX, FY;
    QSizeF FSize;
    DevicePixels FPixels;
    qreal FLineWidth;
    QRectF FArea;
    std::vector<Text> FTexts;
    std::vector<Swatch> FSwatches;
};

} // namespace cpugauge
