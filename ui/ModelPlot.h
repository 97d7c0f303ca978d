#pragma once

#include "PlotLayout.h"
#include "plot/PlotModel.h"

#include <QWidget>

namespace cpugauge {

class PlotPainter;

// A plot model drawn with QPainter where PlotLayout puts it at the widget's size, font and screen:
// the grid, the steps, the frame, the texts and the legend, and a frame for the keyboard's focus,
// which it takes. Each plot draws its own data, under the steps and over the frame, and gives the
// words that describe each model to a screen reader.
class ModelPlot : public QWidget {
    Q_OBJECT
public:
    const PlotModel &Model() const { return FModel; }
    // Where everything stands at the widget's present size, font and screen: what it draws.
    PlotLayout Layout() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    explicit ModelPlot(QWidget *parent);

    // The model drawn from now on, and the plot in words.
    void SetModel(PlotModel model, const QString &description);
    void paintEvent(QPaintEvent *event) override;
    // What lies under the steps and the frame.
    virtual void PaintBehind(PlotPainter &plot) = 0;
    // What lies over the frame, under the texts.
    virtual void PaintData(PlotPainter &plot) = 0;

private:
    PlotLayout layoutAt(const QSizeF &size) const;

    PlotModel FModel;
};

} // namespace cpugauge
