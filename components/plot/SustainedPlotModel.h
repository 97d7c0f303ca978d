#pragma once

#include "base/FormatSettings.h"
#include "plot/PlotModel.h"
#include "sustained/SustainedSlice.h"

#include <vector>

namespace cpugauge {

// What the plot of a sustained run shows, laid out as a history's is: the seconds since its start
// across, as far as the run was asked to go, so that the plot fills as slices come; the KWIPS up
// from zero; a mark per slice at its middle, which the views join; the peak and the figure
// sustained so far as levels; where it first fell 10 % below its peak.
PlotModel MakeSustainedPlotModel(const std::vector<SustainedSlice> &slices, double seconds,
                                 const FormatSettings &settings);

} // namespace cpugauge
