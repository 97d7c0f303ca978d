#pragma once

#include <string>
#include <vector>

namespace cpugauge {

// One axis of a plot, in plot units: milliseconds since 1970 (UTC) across, the figure as people
// read it up. Both views map a value onto their own length by Fraction, so they agree.
struct PlotAxis {
    struct Tick {
        double at = 0;
        std::string label;
    };

    std::string title; // "Whetstone (KWIPS)", "Time (14.03.2024)"
    double low = 0, high = 1;
    std::vector<Tick> ticks; // from low to high, no two labelled alike

    // 0 at low, 1 at high.
    double Fraction(double at) const { return (at - low) / (high - low); }
};

} // namespace cpugauge
