/*
 * Works out the conditions a figure made from some samples is judged by, and summarises the
 * samples left out. MedianSamples picks the indices that make a median. Of splits the samples by
 * those indices and combines the chosen ones with Conditions::Combined. It then lays that over the
 * whole-run conditions through within, while the rest are only counted and combined into others.
 * OfMedian chains the two.
 */
#include "conditions/SampledFigure.h"

#include <algorithm>
#include <numeric>

namespace cpugauge {

namespace {

bool disturbed(const Conditions &conditions)
{
    // A sample counts as disturbed when its conditions raise any note kind.
    return !conditions.NoteKinds().empty();
}

// The whole with every reading the made part has put in its place.
Conditions within(Conditions whole, const Conditions &made)
{
    // The elapsed time always comes from the made part; the readings below replace the whole's
    // only where the made part has a value.
    whole.elapsedMs = made.elapsedMs;
    const auto take = [&](auto member) {
        if (made.*member)
            whole.*member = made.*member;
    };
    take(&Conditions::cpuBefore);
    take(&Conditions::cpuAfter);
    take(&Conditions::frequency);
    take(&Conditions::boost);
    take(&Conditions::hypervisor);
    take(&Conditions::otherRunnable);
    take(&Conditions::otherRunnableThroughout);
    take(&Conditions::ownRunnableBeside);
    take(&Conditions::otherCpuPercent);
    take(&Conditions::stealPercent);
    take(&Conditions::pressurePercent);
    // Its share of the processor comes whole: a wait of the whole run beside the sample's own
    // time would describe neither.
    if (made.ownCpuPercent || made.runQueueWaitPercent) {
        whole.ownCpuPercent = made.ownCpuPercent;
        whole.runQueueWaitPercent = made.runQueueWaitPercent;
    }
    take(&Conditions::siblingBusyPercent);
    take(&Conditions::clockFallPercent);
    take(&Conditions::throttleEvents);
    return whole;
}

} // namespace

SampledFigure SampledFigure::Of(const Conditions &whole, const std::vector<Conditions> &samples,
                                const std::vector<std::size_t> &making)
{
    std::vector<Conditions> made;
    std::vector<Conditions> others;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::find(making.begin(), making.end(), i) != making.end())
            made.push_back(samples[i]);
        else
            others.push_back(samples[i]);
    }
    // making must name distinct indices within range. For example, {1,1} over three samples
    // collects one sample against two indices and falls back to the whole with empty others.
    if (made.empty() || made.size() != making.size())
        return {whole, {}};

    SampledFigure figure{within(whole, Conditions::Combined(made)), {}};
    figure.others.count = static_cast<int>(others.size());
    figure.others.disturbed =
        static_cast<int>(std::count_if(others.begin(), others.end(), disturbed));
    figure.others.conditions = Conditions::Combined(others);
    return figure;
}

SampledFigure SampledFigure::OfMedian(const Conditions &whole, const std::vector<double> &values,
                                      const std::vector<Conditions> &samples)
{
    return Of(whole, samples, MedianSamples(values, samples));
}

std::vector<std::size_t> MedianSamples(const std::vector<double> &values,
                                       const std::vector<Conditions> &samples)
{
    const std::size_t n = values.size();
    if (n == 0 || samples.size() != n)
        return {};
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // stable_sort keeps equal values in sample order, so ties pick the same samples on every call.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    // Five values take order[2]; four take order[1] and order[2].
    std::vector<std::size_t> middle{order[n / 2]};
    if (n % 2 == 0)
        middle.insert(middle.begin(), order[n / 2 - 1]);

    // A disturbed middle sample is swapped for an undisturbed one not already chosen with exactly
    // the same value, so the median's value does not change.
    for (std::size_t &chosen : middle) {
        if (!disturbed(samples[chosen]))
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            const bool taken = std::find(middle.begin(), middle.end(), i) != middle.end();
            if (!taken && values[i] == values[chosen] && !disturbed(samples[i])) {
                chosen = i;
                break;
            }
        }
    }
    return middle;
}

} // namespace cpugauge
