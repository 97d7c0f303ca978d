#pragma once

#include "base/FormatSettings.h"
#include "plot/PlotAxis.h"

#include <string>
#include <vector>

namespace cpugauge {

// An axis from zero to a little above largest, ticked every 1, 2 or 5 times a power of ten and
// labelled in the user's separators, with as many decimals as the step needs.
PlotAxis ZeroBasedAxis(std::string title, double largest, const FormatSettings &settings);

// An axis from zero to the first of such ticks at or past end, for a length known beforehand
// that the plot fills as it goes (a run's seconds).
PlotAxis SpanAxis(std::string title, double end, const FormatSettings &settings);

// An axis of processor generations: one tick at each generation given, named as the processor
// text names it ("80486", "P15"), half a step of room beyond the first and the last.
PlotAxis GenerationAxis(std::string title, std::vector<int> generations);

} // namespace cpugauge
