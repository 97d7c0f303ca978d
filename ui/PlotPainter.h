#pragma once

#include "PlotLayout.h"

#include <QColor>

class QPainter;
class QPalette;

namespace cpugauge {

// Draws a plot model where its layout puts it, in the palette's colours: the parts that the
// history's plot and the sustained run's plot share, each plot calling those it shows, from the
// back to the front.
class PlotPainter {
public:
    PlotPainter(QPainter &painter, const PlotModel &model, const PlotLayout &layout,
                const QPalette &palette);

    // The grid on every tick, labelled or not, and the ticks themselves outside the frame.
    void Grid();
    // The middle half of the clean runs as a band, and their median as a line.
    void Band();
    // The steps found, or where a run first fell, across the area.
    void Steps();
    // The levels, each across the area.
    void Levels();
    void Frame();
    // A mark per run: a clean one filled, one with notes hollow, a wrong answer crossed.
    void Marks();
    // The marks joined in their order, each slice's figure in turn, inside the area.
    void Line();
    // The texts, and the legend's samples drawn as the plot draws what they name.
    void Texts();
    // A frame just inside rect, for the keyboard's focus.
    void Focus(const QRectF &rect);

private:
    struct Colours {
        QColor text, frame, grid, accent, band, noted, step, peak, sustained;
    };
    static Colours coloursOf(const QPalette &palette);

    void mark(PlotModel::MarkKind kind, const QPointF &centre);
    QPen lineOf(PlotModel::Entry entry) const;
    void swatch(const PlotLayout::Swatch &swatch);

    QPainter &FPainter;
    const PlotModel &FModel;
    const PlotLayout &FLayout;
    Colours FColours;
};

} // namespace cpugauge
