#pragma once

#include "plot/DateStyle.h"
#include "plot/PlotAxis.h"

#include <cstdint>

namespace cpugauge {

// The axis across the runs from firstMs to lastMs, with a little room at both ends (at least a
// minute in all). Its ticks fall on round moments of the user's time: times of day, with the
// date in the title, when the runs lie within a day, else dates.
PlotAxis TimeAxis(std::int64_t firstMs, std::int64_t lastMs, const DateStyle &style);

} // namespace cpugauge
