#pragma once

#include "base/FormatSettings.h"
#include "history/StoredRun.h"
#include "plot/DateStyle.h"

#include <string>
#include <vector>

namespace cpugauge {

// The runs of each measurement named over time, as an SVG document: one panel each, drawn from the
// plot model (MakePlotModel) as the window draws it. Both axes titled, a grid on their round ticks,
// a mark per run (clean ones filled, those with notes hollow, a wrong answer crossed at the foot),
// the median of the latest machine's clean runs as a line and their quartiles as a band, the steps
// found in those runs, a legend of what is shown, and the model's note where the value axis does
// not start at zero. Figures in settings' separators, dates and times in dates' style.
std::string HistorySvg(const std::vector<StoredRun> &runs,
                       const std::vector<Measurement> &measurements, const FormatSettings &settings,
                       const DateStyle &dates);

} // namespace cpugauge
