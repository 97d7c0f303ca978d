/*
 * Judges the latest stored run of one measurement against the earlier clean runs taken under an
 * identical fingerprint, and renders that judgement as a sentence or a key. Compare narrows the
 * history to the measurement, refuses a latest run that is wrong or noted, gathers the medians of
 * earlier clean runs, and hands them with the latest median to PredictionTest. A verdict other
 * than no change needs both a p-value below kSignificance and a change of at least
 * kMinChangePercent. CleanBand stands apart and takes quartiles of the stored values for the
 * plots.
 */
#include "history/Comparison.h"

#include "base/Format.h"
#include "base/Statistics.h"
#include "history/PredictionTest.h"
#include "measure/MeasurementTable.h"

#include <algorithm>

namespace cpugauge {

namespace {

double medianOf(const StoredRun &run)
{
    // A run stored without samples falls back to its single value.
    return run.samples.empty() ? run.value : Summarise(run.samples).median;
}

// The q-quantile by linear interpolation between the sorted values.
double quantile(std::vector<double> values, double q)
{
    // The copy taken by value is sorted, so the caller's order is untouched. The values must not
    // be empty, because size() - 1 would wrap.
    std::sort(values.begin(), values.end());
    // For example, {1, 2, 3, 4} at q = 0.25 gives at = 0.75, below = 0 and above = 1, so the
    // result is 1 + 1 × 0.75 = 1.75.
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    // The index is clamped so that q = 1 reads the last value rather than one past it.
    const auto above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

// Because the comparison is taken by value, the fields already set (measurement, latest,
// earlierRuns) stay in the returned result.
Comparison notComparable(Comparison comparison, std::string reason)
{
    comparison.verdict = Comparison::Verdict::NotComparable;
    comparison.reason = std::move(reason);
    return comparison;
}

} // namespace

Comparison Compare(const std::vector<StoredRun> &runs, const std::string &measurement)
{
    Comparison comparison;
    comparison.measurement = measurement;
    // A key with no row is not refused here; only a known row that is not timed is.
    if (const MeasurementRow *row = RowOfKey(measurement); row && !row->timed)
        return notComparable(comparison, std::string(row->name) + " is read, not timed");
    std::vector<const StoredRun *> own;
    for (const StoredRun &run : runs)
        if (run.measurement == measurement)
            own.push_back(&run);
    if (own.empty())
        return notComparable(comparison, "no run is stored");
    // The history is oldest first, so the back entry is the latest run.
    const StoredRun &latest = *own.back();
    comparison.latest = latest;
    if (latest.WrongAnswer())
        return notComparable(comparison, "the latest run computed a wrong answer");
    if (latest.Noted())
        return notComparable(comparison, "the latest run is doubtful: " + latest.notes.front());

    std::vector<double> earlier;
    std::string otherMachine; // why the latest clean run of another fingerprint differs
    // The walk goes newest to oldest and skips the latest run itself. Only runs whose whole
    // fingerprint equals the latest one's count. The first other fingerprint met, which is the
    // newest, supplies the difference text.
    for (auto run = own.rbegin() + 1; run != own.rend(); ++run) {
        if ((*run)->Noted() || (*run)->WrongAnswer())
            continue;
        if ((*run)->fingerprint == latest.fingerprint) {
            earlier.push_back(medianOf(**run));
            ++comparison.earlierRuns;
        } else if (otherMachine.empty()) {
            otherMachine = latest.fingerprint.DifferenceFrom((*run)->fingerprint);
        }
    }
    // If there are no comparable runs at all, the other machine's difference is the whole reason.
    if (comparison.earlierRuns == 0 && !otherMachine.empty())
        return notComparable(comparison, otherMachine);
    // For example, three earlier runs give "fewer than 5 clean earlier runs on this machine (3)".
    if (comparison.earlierRuns < kMinEarlierRuns)
        return notComparable(comparison,
                             "fewer than " + std::to_string(kMinEarlierRuns) +
                                 " clean earlier runs on this machine (" +
                                 std::to_string(comparison.earlierRuns) + ")" +
                                 (otherMachine.empty() ? "" : "; before them, " + otherMachine));

    const double latestMedian = medianOf(latest);
    // For example, a latest median of 95 against an earlier median of 100 gives -5 %.
    comparison.changePercent = (latestMedian / Summarise(earlier).median - 1) * 100;
    comparison.pValue = PredictionTest(earlier, latestMedian).pValue;
    // Every figure measured here is higher on a faster machine.
    if (comparison.pValue >= kSignificance ||
        std::abs(comparison.changePercent) < kMinChangePercent)
        comparison.verdict = Comparison::Verdict::NoChange;
    else
        comparison.verdict = comparison.changePercent < 0 ? Comparison::Verdict::Slower
                                                          : Comparison::Verdict::Faster;
    return comparison;
}

// NotComparable leaves the switch and reaches the shared return after it.
const char *Comparison::VerdictKey(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Slower:
        return "slower";
    case Verdict::Faster:
        return "faster";
    case Verdict::NoChange:
        return "no change";
    case Verdict::NotComparable:
        break;
    }
    return "not comparable";
}

std::string Comparison::Sentence(const FormatSettings &settings) const
{
    if (verdict == Verdict::NotComparable)
        return "not comparable: " + reason;
    // For example, p = 0.0005 gives 99.95, which is shown as "over 99.9".
    const double confidence = (1 - pValue) * 100;
    const std::string test =
        "Student's t over the runs: " +
        (confidence > 99.9 ? std::string("over 99.9") : FormatFloat("0.0", confidence, settings)) +
        " % confidence, the latest run's median against those of " + std::to_string(earlierRuns) +
        " earlier runs";
    const std::string change = FormatFloat("0.0", std::abs(changePercent), settings) + " %";
    switch (verdict) {
    case Verdict::Slower:
        return "slower by " + change + " (" + test + ")";
    case Verdict::Faster:
        return "faster by " + change + " (" + test + ")";
    // Here change holds the absolute value, so the sign is restored from changePercent.
    default:
        return "no change (" + std::string(changePercent < 0 ? "-" : "+") + change + ", " + test +
               ")";
    }
}

// This uses each run's stored value rather than the median of its samples. A run counts only if
// its fingerprint is equal in every field.
std::optional<Band> CleanBand(const std::vector<StoredRun> &runs, const std::string &measurement,
                              const Fingerprint &fingerprint)
{
    std::vector<double> values;
    for (const StoredRun &run : runs)
        if (run.measurement == measurement && !run.Noted() && !run.WrongAnswer() &&
            run.fingerprint == fingerprint)
            values.push_back(run.value);
    if (values.empty())
        return std::nullopt;
    // The 0.5 quantile is the band's middle line; for four values it falls halfway between the
    // second and the third.
    return Band{quantile(values, 0.25), quantile(values, 0.5), quantile(values, 0.75)};
}

} // namespace cpugauge
