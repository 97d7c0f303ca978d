#pragma once

#include "base/FormatSettings.h"
#include "history/StoredRun.h"
#include "measure/Measurement.h"
#include "plot/DateStyle.h"
#include "plot/PlotAxis.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// What a plot shows, worked out once for the window (QPainter) and the console (SVG): the axes,
// a mark per run, the band of the latest machine's clean runs, the steps found in the runs and a
// legend of what is there; or, for a sustained run, a mark per slice, the levels of its peak and of
// what it sustained, and where it first fell. The views only draw it.
struct PlotModel {
    enum class MarkKind { Clean, Noted, WrongAnswer };
    struct Mark {
        double x = 0, y = 0;
        MarkKind kind = MarkKind::Clean;
        std::size_t run = 0; // its index in the runs given
    };
    // The median and the quartiles, in plot units.
    struct Band {
        double lower = 0, median = 0, upper = 0;
    };
    enum class Entry {
        CleanRuns,
        NotedRuns,
        WrongAnswers,
        Band,
        Median,
        Steps,
        Slices,
        Peak,
        Sustained
    };
    // A line across at a figure.
    struct Level {
        Entry entry = Entry::Peak;
        double y = 0;
    };
    struct LegendEntry {
        Entry entry;
        std::string text;
    };

    PlotAxis x, y;
    // Whether the value axis starts at zero, so that heights compare as the figures do; when it
    // does not, a note for people saying so.
    bool fromZero = true;
    std::string baselineNote;
    std::vector<Mark> marks; // oldest first
    std::optional<Band> band;
    std::vector<double> steps; // across, each between the last run before it and the first after
    std::vector<Level> levels;
    std::vector<LegendEntry> legend; // only what the plot shows
    std::string emptyText;           // what it says in its area while it has no mark
};

// The figure as people read it from the value a run keeps: the speed index is kept in hundredths.
double ShownValue(Measurement measurement, double value);

// runs: of the measurement, oldest first. steps: indices of the first run after each step found;
// one outside 1 to runs.size() - 1 throws std::invalid_argument (a programming error).
PlotModel MakePlotModel(const std::vector<StoredRun> &runs, Measurement measurement,
                        const FormatSettings &settings, const DateStyle &dates,
                        const std::vector<std::size_t> &steps = {});

} // namespace cpugauge
