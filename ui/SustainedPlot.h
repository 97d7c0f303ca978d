#pragma once

#include "PlotLayout.h"
#include "base/FormatSettings.h"
#include "plot/PlotModel.h"
#include "sustained/SustainedSlice.h"

#include <QWidget>

#include <vector>

namespace cpugauge {

// A sustained run's slices over time, drawn with QPainter from its plot model
// (MakeSustainedPlotModel) as they come: each slice's figure joined to the next, the peak and the
// figure sustained so far as lines across, where the run first fell, both axes titled with their
// units and ticked at round figures in the user's separators, and a legend. It takes the
// keyboard focus, and describes itself to a screen reader.
class SustainedPlot : public QWidget {
    Q_OBJECT
public:
    explicit SustainedPlot(QWidget *parent = nullptr);

    // slices: the run's so far; seconds: how long it was asked to run, which the time axis spans.
    void SetSlices(std::vector<SustainedSlice> slices, double seconds,
                   const FormatSettings &settings);
    // One more slice, at the end of those shown.
    void AddSlice(const SustainedSlice &slice);
    const std::vector<SustainedSlice> &Slices() const { return FSlices; }
    const PlotModel &Model() const { return FModel; }
    // Where everything stands at the widget's present size, font and screen: what it draws.
    PlotLayout Layout() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlotLayout layoutAt(const QSizeF &size) const;
    void remodel();

    std::vector<SustainedSlice> FSlices;
    double FSeconds = 60;
    FormatSettings FSettings;
    PlotModel FModel;
};

} // namespace cpugauge
