#pragma once

#include "history/StoredRun.h"

#include <string>
#include <vector>

namespace cpugauge {

// The runs of each timed measurement over time, as an SVG document: one panel each, the clean
// runs filled and the doubtful ones hollow, with the median and the quartiles of the latest
// machine's clean runs as a line and a band.
std::string HistorySvg(const std::vector<StoredRun> &runs,
                       const std::vector<Measurement> &measurements);

} // namespace cpugauge
