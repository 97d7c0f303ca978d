#pragma once

#include "ModelPlot.h"
#include "base/FormatSettings.h"
#include "sustained/SustainedSlice.h"

#include <vector>

namespace cpugauge {

// A sustained run's slices over time, drawn with QPainter from its plot model
// (MakeSustainedPlotModel) as they come: each slice's figure joined to the next, the peak and the
// figure sustained so far as lines across, where the run first fell, both axes titled with their
// units and ticked at round figures in the user's separators, and a legend. It takes the
// keyboard focus, and describes itself to a screen reader.
class SustainedPlot : public ModelPlot {
    Q_OBJECT
public:
    explicit SustainedPlot(QWidget *parent = nullptr);

    // slices: the run's so far; seconds: how long it was asked to run, which the time axis spans.
    void SetSlices(std::vector<SustainedSlice> slices, double seconds,
                   const FormatSettings &settings);
    // One more slice, at the end of those shown.
    void AddSlice(const SustainedSlice &slice);
    const std::vector<SustainedSlice> &Slices() const { return FSlices; }

protected:
    void PaintBehind(PlotPainter &plot) override;
    void PaintData(PlotPainter &plot) override;

private:
    void remodel();

    std::vector<SustainedSlice> FSlices;
    double FSeconds = 60;
    FormatSettings FSettings;
};

} // namespace cpugauge
