#include "history/ChangePoints.h"

#include "base/Statistics.h"
#include "history/Comparison.h"
#include "history/PredictionTest.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cpugauge {

namespace {

// The sums of the values up to each index, each value taken from the first one: the sums of
// squares then lose no digits to the series' level, and a constant series sums to exactly zero.
struct PrefixSums {
    std::vector<double> sum{0}, squares{0};

    explicit PrefixSums(const std::vector<double> &values)
    {
        for (const double value : values) {
            const double offset = value - values.front();
            sum.push_back(sum.back() + offset);
            squares.push_back(squares.back() + offset * offset);
        }
    }
};

// A place to split [begin, end) at, and Student's t between its two sides.
struct Split {
    std::size_t at = 0;
    double t = 0;
    double freedom = 1;

    double PValue() const { return StudentTwoSidedTail(t, freedom); }
};

// Student's t between two stretches of a series, the scatter pooled: within one stretch, the split
// into the two most different means is then also the split of largest t. Mean differences within
// `rounding` are none.
Split studentSplit(double difference, double withinSquares, std::size_t before, std::size_t after,
                   double rounding)
{
    Split split;
    split.freedom = static_cast<double>(before + after - 2);
    if (std::abs(difference) <= rounding)
        return split;
    const double pooled = std::max(0.0, withinSquares) / split.freedom;
    const double error =
        std::sqrt(pooled * (1.0 / static_cast<double>(before) + 1.0 / static_cast<double>(after)));
    // Stretches that never vary, but differ: no scatter can explain that.
    split.t = error > 0 ? difference / error : std::copysign(INFINITY, difference);
    return split;
}

// The split of [begin, end) that maximises the divergence of the two sides' means,
// m n / (m + n) (mean after - mean before)^2, and its t from the prefix sums; O(end - begin).
// Every place is weighed, but one fewer than kMinStepRuns from an end is no split: so few runs
// cannot tell a step from stray runs, and the step is not then put a run or two early.
Split widestDivergence(const PrefixSums &sums, std::size_t begin, std::size_t end, double rounding)
{
    const double total = sums.sum[end] - sums.sum[begin];
    const double count = static_cast<double>(end - begin);
    std::size_t best = begin + 1;
    double bestDivergence = -1;
    for (std::size_t at = begin + 1; at < end; ++at) {
        const double before = static_cast<double>(at - begin);
        const double after = count - before;
        const double sumBefore = sums.sum[at] - sums.sum[begin];
        const double difference = (total - sumBefore) / after - sumBefore / before;
        const double divergence = before * after / count * difference * difference;
        if (divergence > bestDivergence) {
            bestDivergence = divergence;
            best = at;
        }
    }
    if (best < begin + kMinStepRuns || best + kMinStepRuns > end)
        return {};
    const auto squaresAround = [&](std::size_t from, std::size_t to) {
        const double sum = sums.sum[to] - sums.sum[from];
        return sums.squares[to] - sums.squares[from] - sum * sum / static_cast<double>(to - from);
    };
    const double sumBefore = sums.sum[best] - sums.sum[begin];
    const double before = static_cast<double>(best - begin);
    const double difference = (total - sumBefore) / (count - before) - sumBefore / before;
    Split split = studentSplit(difference, squaresAround(begin, best) + squaresAround(best, end),
                               best - begin, end - best, rounding);
    split.at = best;
    return split;
}

struct Window {
    std::size_t begin, end;
};

// [begin, end) itself, then windows of half its width, a quarter, ... each overlapping the next
// by half, down to the narrowest that can hold a step. A step that a later one undoes is plain in
// a window that holds only the first; the whole stretch still finds a lone step best. About
// 2 (end - begin) places to split at per width.
std::vector<Window> windowsOf(std::size_t begin, std::size_t end)
{
    std::vector<Window> windows;
    for (std::size_t width = end - begin; width >= 2 * kMinStepRuns; width = (width + 1) / 2) {
        const std::size_t stride = (width + 1) / 2;
        std::size_t start = begin;
        for (; start + width <= end; start += stride)
            windows.push_back({start, start + width});
        if (start - stride + width < end)
            windows.push_back({end - width, end});
    }
    return windows;
}

// |t| below which not even the normal distribution's tail, thinner than Student's, is below p.
double normalBound(double p)
{
    double low = 0, high = 40;
    for (int i = 0; i < 100; ++i) {
        const double middle = (low + high) / 2;
        (std::erfc(middle / std::sqrt(2.0)) > p ? low : high) = middle;
    }
    return low;
}

// The most significant of the widest-divergence splits of [begin, end) and its windows, if it is
// significant once multiplied by the number of places looked at (Bonferroni): on an unchanged
// series, then, a step shows up at most kStepSignificance of the time. The windows come widest
// first, so a split no farther out than the strongest so far, in a window no wider, is no
// stronger, and its tail is not worked out.
std::optional<std::size_t> strongestSplit(const PrefixSums &sums, std::size_t begin,
                                          std::size_t end, double rounding)
{
    const auto windows = windowsOf(begin, end);
    double places = 0;
    for (const Window &window : windows)
        places += static_cast<double>(window.end - window.begin - 2 * kMinStepRuns + 1);
    const double threshold = kStepSignificance / places;
    const double bound = normalBound(threshold);
    std::optional<Split> strongest;
    double strongestP = threshold;
    for (const Window &window : windows) {
        const Split split = widestDivergence(sums, window.begin, window.end, rounding);
        if (std::abs(split.t) <= bound ||
            (strongest && std::abs(split.t) <= std::abs(strongest->t)))
            continue;
        const double p = split.PValue();
        if (p < strongestP || (strongest && p == strongestP)) {
            strongest = split;
            strongestP = p;
        }
    }
    if (!strongest)
        return std::nullopt;
    return strongest->at;
}

// The places of every significant split, each side split again until none is, in order, between
// 0 and `count`. Iterative: a drift can split a long series many times over.
std::vector<std::size_t> splitAll(const PrefixSums &sums, std::size_t count, double rounding)
{
    std::vector<std::size_t> bounds{0, count};
    std::vector<Window> pending{{0, count}};
    while (!pending.empty()) {
        const Window stretch = pending.back();
        pending.pop_back();
        if (stretch.end - stretch.begin < 2 * kMinStepRuns)
            continue;
        if (const auto at = strongestSplit(sums, stretch.begin, stretch.end, rounding)) {
            bounds.push_back(*at);
            pending.push_back({stretch.begin, *at});
            pending.push_back({*at, stretch.end});
        }
    }
    std::sort(bounds.begin(), bounds.end());
    return bounds;
}

double divergenceAt(const PrefixSums &sums, std::size_t begin, std::size_t at, std::size_t end)
{
    const double before = static_cast<double>(at - begin);
    const double after = static_cast<double>(end - at);
    const double sumBefore = sums.sum[at] - sums.sum[begin];
    const double difference = (sums.sum[end] - sums.sum[at]) / after - sumBefore / before;
    return before * after / (before + after) * difference * difference;
}

// Moves each step to the place between its neighbours that divides them into the two most
// different means, until none moves. A split found in a wide window can sit between two steps;
// between its final neighbours it finds its own. Each move lowers the scatter within the
// stretches, so it ends; the cap is against rounding making two places trade turns.
void settle(const PrefixSums &sums, std::vector<std::size_t> &bounds)
{
    bool moved = true;
    for (int pass = 0; moved && pass < 100; ++pass) {
        moved = false;
        for (std::size_t i = 1; i + 1 < bounds.size(); ++i) {
            const std::size_t begin = bounds[i - 1], end = bounds[i + 1];
            double best = divergenceAt(sums, begin, bounds[i], end);
            for (std::size_t at = begin + kMinStepRuns; at + kMinStepRuns <= end; ++at) {
                const double divergence = divergenceAt(sums, begin, at, end);
                if (divergence > best) {
                    best = divergence;
                    bounds[i] = at;
                    moved = true;
                }
            }
        }
    }
}

struct Stretch {
    double mean = 0, squares = 0, median = 0;
};

Stretch stretchOf(const std::vector<double> &values, std::size_t begin, std::size_t end)
{
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = values.begin() + static_cast<std::ptrdiff_t>(end);
    Stretch stretch;
    for (auto value = first; value != last; ++value)
        stretch.mean += *value;
    stretch.mean /= static_cast<double>(end - begin);
    for (auto value = first; value != last; ++value)
        stretch.squares += (*value - stretch.mean) * (*value - stretch.mean);
    stretch.median = Summarise(std::vector<double>(first, last)).median;
    return stretch;
}

// The step at `at` judged between its neighbours: its size from the medians, its p from the
// means, multiplied by the places between the neighbours it could have been put at.
ChangePoint judged(const std::vector<double> &values, std::size_t before, std::size_t at,
                   std::size_t after, double rounding)
{
    const Stretch early = stretchOf(values, before, at);
    const Stretch late = stretchOf(values, at, after);
    const Split split = studentSplit(late.mean - early.mean, early.squares + late.squares,
                                     at - before, after - at, rounding);
    const double places = static_cast<double>(after - before - 2 * kMinStepRuns + 1);
    ChangePoint step;
    step.index = at;
    step.changePercent = (late.median / early.median - 1) * 100;
    step.confidence = 1 - std::min(1.0, split.PValue() * places);
    return step;
}

// A step as judged between the given neighbours.
struct Judged {
    std::size_t before, after;
    ChangePoint step;
};

bool holds(const ChangePoint &step)
{
    return step.confidence > 1 - kStepSignificance &&
           std::abs(step.changePercent) >= kMinChangePercent;
}

// Of the steps that do not hold, the least sure, else the smallest; none if all hold.
std::optional<std::size_t> weakest(const std::vector<Judged> &steps)
{
    std::optional<std::size_t> weakest;
    const auto weaker = [](const ChangePoint &a, const ChangePoint &b) {
        const bool aSure = a.confidence > 1 - kStepSignificance;
        const bool bSure = b.confidence > 1 - kStepSignificance;
        if (aSure != bSure)
            return !aSure;
        if (!aSure)
            return a.confidence < b.confidence;
        return std::abs(a.changePercent) < std::abs(b.changePercent);
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (!holds(steps[i].step) && (!weakest || weaker(steps[i].step, steps[*weakest].step)))
            weakest = i;
    return weakest;
}

// Each step between its neighbours in `bounds`, judged anew only where they moved.
std::vector<Judged> judgedAll(const std::vector<double> &values,
                              const std::vector<std::size_t> &bounds,
                              const std::vector<Judged> &earlier, double rounding)
{
    std::vector<Judged> steps;
    for (std::size_t i = 1; i + 1 < bounds.size(); ++i) {
        const auto same =
            std::lower_bound(earlier.begin(), earlier.end(), bounds[i],
                             [](const Judged &old, std::size_t at) { return old.step.index < at; });
        const bool unmoved = same != earlier.end() && same->step.index == bounds[i] &&
                             same->before == bounds[i - 1] && same->after == bounds[i + 1];
        steps.push_back(
            unmoved ? *same
                    : Judged{bounds[i - 1], bounds[i + 1],
                             judged(values, bounds[i - 1], bounds[i], bounds[i + 1], rounding)});
    }
    return steps;
}

// Drops, one at a time, the weakest step that does not hold between its neighbours, and lets the
// others settle and be judged again over their longer stretches.
std::vector<ChangePoint> pruned(const std::vector<double> &values, const PrefixSums &sums,
                                std::vector<std::size_t> bounds, double rounding)
{
    std::vector<Judged> steps;
    for (;;) {
        settle(sums, bounds);
        steps = judgedAll(values, bounds, steps, rounding);
        const auto drop = weakest(steps);
        if (!drop)
            break;
        bounds.erase(bounds.begin() + static_cast<std::ptrdiff_t>(*drop) + 1);
    }
    std::vector<ChangePoint> kept;
    for (const Judged &step : steps)
        kept.push_back(step.step);
    return kept;
}

} // namespace

std::vector<ChangePoint> FindChangePoints(const std::vector<double> &values)
{
    if (values.size() < 2 * kMinStepRuns)
        return {};
    double largest = 0;
    for (const double value : values)
        largest = std::max(largest, std::abs(value));
    // Means that differ by less than this differ only by the sums' rounding.
    const double rounding = largest * 1e-9;
    const PrefixSums sums(values);
    return pruned(values, sums, splitAll(sums, values.size(), rounding), rounding);
}

} // namespace cpugauge
