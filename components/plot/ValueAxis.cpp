#include "plot/ValueAxis.h"

#include "base/Format.h"
#include "cpu/CPU32.h"

#include <algorithm>
#include <cmath>

namespace cpugauge {

namespace {

// multiple times ten to the power exponent, multiple being 1, 2 or 5.
struct RoundStep {
    int multiple = 1;
    int exponent = 0;
};

RoundStep roundStepAbove(double rough)
{
    if (!(rough > 0))
        return {};
    for (int exponent = static_cast<int>(std::floor(std::log10(rough)));; ++exponent)
        for (const int multiple : {1, 2, 5})
            if (multiple * std::pow(10.0, exponent) >= rough)
                return {multiple, exponent};
}

// count times ten to the power exponent, divided rather than multiplied by a fraction so that
// 0.6 is the double nearest it, not 3 times 0.2.
double scaled(long long count, int exponent)
{
    const auto value = static_cast<double>(count);
    return exponent >= 0 ? value * std::pow(10.0, exponent) : value / std::pow(10.0, -exponent);
}

// Ticks every round step of about a fifth of largest, from zero to the tick past it, or to the
// first at or past it when it may end there.
PlotAxis roundAxis(std::string title, double largest, const FormatSettings &settings, bool endOnIt)
{
    largest = std::max(largest, 0.0);
    const RoundStep step = roundStepAbove(largest / 5);
    const double steps = largest / scaled(step.multiple, step.exponent);
    // A length of whole steps ends on its tick, whatever its last bit (60 over 20).
    const auto last = static_cast<long long>(endOnIt && largest > 0 ? std::ceil(steps - 1e-9)
                                                                    : std::floor(steps) + 1);
    const std::string picture =
        step.exponent < 0 ? "#,##0." + std::string(static_cast<std::size_t>(-step.exponent), '0')
                          : "#,##0";
    PlotAxis axis;
    axis.title = std::move(title);
    for (long long i = 0; i <= last; ++i) {
        const double at = scaled(i * step.multiple, step.exponent);
        axis.ticks.push_back({at, FormatFloat(picture, at, settings)});
    }
    axis.low = 0;
    axis.high = axis.ticks.back().at;
    return axis;
}

} // namespace

PlotAxis ZeroBasedAxis(std::string title, double largest, const FormatSettings &settings)
{
    return roundAxis(std::move(title), largest, settings, false);
}

PlotAxis SpanAxis(std::string title, double end, const FormatSettings &settings)
{
    return roundAxis(std::move(title), end, settings, true);
}

PlotAxis GenerationAxis(std::string title, std::vector<int> generations)
{
    PlotAxis axis;
    axis.title = std::move(title);
    std::sort(generations.begin(), generations.end());
    generations.erase(std::unique(generations.begin(), generations.end()), generations.end());
    if (generations.empty())
        return axis;
    for (const int generation : generations)
        axis.ticks.push_back({static_cast<double>(generation), TCPU32::Text(generation)});
    axis.low = generations.front() - 0.5;
    axis.high = generations.back() + 0.5;
    return axis;
}

} // namespace cpugauge
