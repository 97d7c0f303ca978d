// How well FindChangePoints finds steps in made-up histories whose runs scatter by 1 % about
// their level, as a bell: how soon a 3 % step is found, how often an unchanged history shows one,
// whether the same history gives the same steps twice, and what 10,000 runs cost. The noise comes
// from a generator with a fixed seed, so one build always makes the same histories. Prints
// figures; never fails on them.
//
// Usage: changepoints_bench [HISTORIES] [REPEATS]
#include "history/ChangePoints.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace {

using cpugauge::ChangePoint;
using cpugauge::FindChangePoints;
using Clock = std::chrono::steady_clock;

constexpr double kScatter = 0.01;
constexpr double kStep = 0.03;
constexpr std::size_t kRuns = 40;
constexpr std::size_t kEarliestStep = 20, kLatestStep = 30;
constexpr std::size_t kMostRunsAfter = 5; // the prefix ends at the step's run + this at most
constexpr std::size_t kNear = 2;          // a step reported this close to the true one is it

class Histories {
public:
    // `runs` runs about 1000, each scattering about it as a bell.
    std::vector<double> Unchanged(std::size_t runs)
    {
        std::vector<double> values;
        for (std::size_t i = 0; i < runs; ++i)
            values.push_back(1000 * (1 + kScatter * bell_(random_)));
        return values;
    }

    std::size_t Between(std::size_t first, std::size_t last)
    {
        return std::uniform_int_distribution<std::size_t>(first, last)(random_);
    }

private:
    std::mt19937_64 random_{20240611};
    std::normal_distribution<double> bell_;
};

void scaleFrom(std::vector<double> &values, std::size_t from, double factor)
{
    for (std::size_t i = from; i < values.size(); ++i)
        values[i] *= factor;
}

bool near(const std::vector<ChangePoint> &steps, std::size_t index)
{
    return std::any_of(steps.begin(), steps.end(), [&](const ChangePoint &step) {
        return step.index + kNear >= index && step.index <= index + kNear;
    });
}

std::vector<double> prefix(const std::vector<double> &values, std::size_t runs)
{
    return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(runs)};
}

bool same(const std::vector<ChangePoint> &a, const std::vector<ChangePoint> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.index == y.index && x.changePercent == y.changePercent &&
               x.confidence == y.confidence;
    });
}

struct Tally {
    int histories = 0, sameTwice = 0;

    std::vector<ChangePoint> Find(const std::vector<double> &values)
    {
        const auto first = FindChangePoints(values);
        ++histories;
        sameTwice += same(first, FindChangePoints(values));
        return first;
    }
};

double percent(int part, int whole)
{
    return 100.0 * part / whole;
}

// (a) A 3 % step, up in half the histories and down in the others, at run 20 to 30: the prefix of
// the history up to the step's run + k, for k = 0, 1, ... 5, until a step is reported within 2
// runs of it.
void soonFound(Histories &histories, int count, Tally &tally)
{
    std::vector<int> foundBy(kMostRunsAfter + 1, 0);
    int extra = 0, wholeExactlyOne = 0;
    for (int h = 0; h < count; ++h) {
        auto values = histories.Unchanged(kRuns);
        const std::size_t step = histories.Between(kEarliestStep, kLatestStep);
        scaleFrom(values, step, h % 2 ? 1 + kStep : 1 - kStep);
        for (std::size_t k = 0; k <= kMostRunsAfter; ++k) {
            const auto found = tally.Find(prefix(values, step + k + 1));
            if (near(found, step)) {
                ++foundBy[k];
                extra += found.size() > 1;
                break;
            }
        }
        const auto whole = tally.Find(values);
        wholeExactlyOne += whole.size() == 1 && near(whole, step);
    }
    std::printf("(a) a %.0f %% step at run %zu..%zu of %d histories of %zu runs, half up, half "
                "down;\n    found: a step reported within %zu runs of it in the runs up to the "
                "step's + k\n",
                kStep * 100, kEarliestStep, kLatestStep, count, kRuns, kNear);
    int cumulative = 0;
    for (std::size_t k = 0; k <= kMostRunsAfter; ++k) {
        cumulative += foundBy[k];
        std::printf("    k = %zu, runs at the new level %zu: found in %6.1f %%\n", k, k + 1,
                    percent(cumulative, count));
    }
    std::printf("    found by k = %zu: %.1f %% (goal >= 90 %%); with another step beside it: "
                "%.1f %%\n",
                kMostRunsAfter, percent(cumulative, count), percent(extra, count));
    std::printf("    all %zu runs: that step alone reported in %.1f %%\n", kRuns,
                percent(wholeExactlyOne, count));
}

// (b) Histories without a step: any reported is a false alarm.
void falseAlarms(Histories &histories, int count, std::size_t runs, Tally &tally)
{
    int alarms = 0, alarmsInAPrefix = 0;
    for (int h = 0; h < count; ++h) {
        const auto values = histories.Unchanged(runs);
        alarms += !tally.Find(values).empty();
        if (runs > kRuns)
            continue;
        // Looked at after each run, as one who runs the measurement daily would.
        for (std::size_t end = 2 * cpugauge::kMinStepRuns; end <= runs; ++end)
            if (!tally.Find(prefix(values, end)).empty()) {
                ++alarmsInAPrefix;
                break;
            }
    }
    std::printf("(b) %5d unchanged histories of %5zu runs: a step reported in %5.1f %%", count,
                runs, percent(alarms, count));
    if (runs <= kRuns)
        std::printf(" (goal <= 5 %%); in any of their prefixes: %.1f %%",
                    percent(alarmsInAPrefix, count));
    std::printf("\n");
}

// A 3 % step undone 10 runs later, in the middle of 40 runs: no single split shows it.
void undoneStep(Histories &histories, int count, Tally &tally)
{
    int both = 0;
    for (int h = 0; h < count; ++h) {
        auto values = histories.Unchanged(kRuns);
        const std::size_t step = histories.Between(10, 20);
        scaleFrom(values, step, 1 + kStep);
        scaleFrom(values, step + 10, 1 / (1 + kStep));
        const auto found = tally.Find(values);
        both += found.size() == 2 && near(found, step) && near(found, step + 10);
    }
    std::printf("    a %.0f %% step undone 10 runs later (at run 10..20 of %zu): both found, "
                "nothing else, in %.1f %%\n",
                kStep * 100, kRuns, percent(both, count));
}

double middle(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// (d) The time for 10,000 runs, the median of `repeats` calls: by the clock, and the processor
// time, which other programs sharing the processors move less. And which of the steps made in them
// are found.
void timed(const char *what, const std::vector<double> &values,
           const std::vector<std::size_t> &made, int repeats)
{
    std::vector<double> times, processorTimes;
    std::vector<ChangePoint> steps;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const std::clock_t processorStart = std::clock();
        steps = FindChangePoints(values);
        processorTimes.push_back(1000.0 * static_cast<double>(std::clock() - processorStart) /
                                 CLOCKS_PER_SEC);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const auto found = std::count_if(made.begin(), made.end(),
                                     [&](std::size_t index) { return near(steps, index); });
    std::printf("(d) %zu runs, %-28s median %6.2f ms, processor %6.2f ms (goal <= 100 ms); "
                "%zu of %zu steps found, %zu reported\n",
                values.size(), what, middle(times), middle(processorTimes),
                static_cast<std::size_t>(found), made.size(), steps.size());
}

// Steps of kStep every `every` runs, up and down in turn.
std::vector<std::size_t> stepEvery(std::vector<double> &values, std::size_t every)
{
    std::vector<std::size_t> made;
    for (std::size_t from = every; from < values.size(); from += every) {
        scaleFrom(values, from, made.size() % 2 ? 1 - kStep : 1 + kStep);
        made.push_back(from);
    }
    return made;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 11;
    std::printf("%zu runs a side at least, %.0f %% significance over every place looked at, "
                "changes below 1 %% ignored\n\n",
                cpugauge::kMinStepRuns, cpugauge::kStepSignificance * 100);
    Histories histories;
    Tally tally;
    soonFound(histories, count, tally);
    undoneStep(histories, count, tally);
    falseAlarms(histories, count, kRuns, tally);
    falseAlarms(histories, count, 200, tally);
    falseAlarms(histories, std::max(1, count / 10), 10000, tally);
    std::printf("(c) the same history twice, the same steps to the last bit: %d of %d\n",
                tally.sameTwice, tally.histories);

    constexpr std::size_t kLong = 10000;
    const auto unchanged = histories.Unchanged(kLong);
    timed("unchanged", unchanged, {}, repeats);
    auto stepped = unchanged;
    const auto made = stepEvery(stepped, 1000);
    timed("a 3 % step every 1,000 runs", stepped, made, repeats);
    auto drifting = unchanged;
    for (std::size_t i = 0; i < kLong; ++i)
        drifting[i] *= 1 + 0.1 * static_cast<double>(i) / kLong;
    timed("drifting 10 % up, steadily", drifting, {}, repeats);
    auto often = unchanged;
    const auto madeOften = stepEvery(often, 20);
    timed("a 3 % step every 20 runs", often, madeOften, repeats);
}
