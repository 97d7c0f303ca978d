#pragma once

#include "ModelPlot.h"
#include "base/FormatSettings.h"
#include "history/StoredRun.h"
#include "plot/DateStyle.h"

#include <vector>

namespace cpugauge {

// The runs of one measurement over time, drawn with QPainter from the plot model (MakePlotModel),
// which lays it out without Qt: both axes with titles and round ticks, a grid,
// a mark per run (clean ones filled, those with notes hollow, a wrong answer crossed at the foot),
// the median of the latest machine's clean runs as a line and their quartiles as a band, the steps
// found, and a legend of what is shown. It takes the keyboard focus, and names and describes
// itself to a screen reader.
class HistoryPlot : public ModelPlot {
    Q_OBJECT
public:
    explicit HistoryPlot(QWidget *parent = nullptr);

    // runs: of the measurement, oldest first; steps: as MakePlotModel takes them. Dates are
    // written as the user writes them, numbers with the user's separators.
    void SetRuns(std::vector<StoredRun> runs, Measurement measurement,
                 const FormatSettings &settings, const DateStyle &dates,
                 const std::vector<std::size_t> &steps = {});
    const std::vector<StoredRun> &Runs() const { return FRuns; }

protected:
    void PaintBehind(PlotPainter &plot) override;
    void PaintData(PlotPainter &plot) override;

private:
    std::vector<StoredRun> FRuns; // of one measurement, oldest first
};

} // namespace cpugauge
