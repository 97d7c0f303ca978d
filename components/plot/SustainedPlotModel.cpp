/*
 * Builds the plot of a sustained run's slices. The time axis spans the seconds the run was asked
 * to last, each slice gets a mark at its middle, and the value axis runs from zero to the largest
 * KWIPS seen. The levels, the first-fall line and their legend entries come from SustainedSummary,
 * and each is added only when the summary has that value. With no slices the axes are still made,
 * but there are no marks and no "Slices" entry.
 */
#include "plot/SustainedPlotModel.h"

#include "plot/ValueAxis.h"
#include "sustained/SustainedSummary.h"

#include <algorithm>

namespace cpugauge {

PlotModel MakeSustainedPlotModel(const std::vector<SustainedSlice> &slices, double seconds,
                                 const FormatSettings &settings)
{
    using Entry = PlotModel::Entry;
    PlotModel model;
    model.emptyText = "No slice yet.";
    model.x = SpanAxis("Time since the start (s)", seconds, settings);
    double largest = 0;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const SustainedSlice &slice = slices[i];
        // A slice starting at 10 s and lasting 2 s is marked at 11 s; every slice mark is of the
        // Clean kind.
        model.marks.push_back(
            {slice.startSeconds + slice.seconds / 2, slice.kwips, PlotModel::MarkKind::Clean, i});
        // largest starts at 0, so with no slices the value axis is built for a largest value of 0.
        largest = std::max(largest, slice.kwips);
    }
    model.y = ZeroBasedAxis("Whetstone (KWIPS)", largest, settings);
    if (!slices.empty())
        model.legend.push_back({Entry::Slices, "Slices"});

    const SustainedSummary summary = SustainedSummary::Of(slices);
    // Peak, sustained figure and first fall are optional, and each adds its line and legend entry
    // only when present.
    if (summary.peakKwips) {
        model.levels.push_back({Entry::Peak, *summary.peakKwips});
        model.legend.push_back({Entry::Peak, "Peak (the first 5 s)"});
    }
    if (summary.sustainedKwips) {
        model.levels.push_back({Entry::Sustained, *summary.sustainedKwips});
        model.legend.push_back({Entry::Sustained, "Sustained (the last half's median)"});
    }
    if (summary.firstFallSeconds) {
        // The first fall is drawn through steps, the same list that marks a history's steps.
        model.steps.push_back(*summary.firstFallSeconds);
        model.legend.push_back({Entry::Steps, "First fell 10 % below the peak"});
    }
    return model;
}

} // namespace cpugauge
