#include "history/Comparison.h"

#include "base/Format.h"
#include "base/Statistics.h"
#include "history/PredictionTest.h"
#include "history/RunSteps.h"
#include "measure/MeasurementTable.h"

#include <algorithm>
#include <ctime>

namespace cpugauge {

namespace {

// The q-quantile by linear interpolation between the sorted values.
double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const auto above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

Comparison notComparable(Comparison comparison, std::string reason)
{
    comparison.verdict = Comparison::Verdict::NotComparable;
    comparison.reason = std::move(reason);
    return comparison;
}

} // namespace

namespace {

// The clean earlier runs the latest is held to, newest first: those since the last change on the
// machine, or, when fewer than kMinEarlierRuns followed it, those of the settings before it.
struct Reference {
    std::vector<const StoredRun *> runs;
    std::string since;        // the change they came before, or empty
    std::string otherMachine; // why the latest clean run of another machine or work differs
};

Reference referenceFor(const std::vector<const StoredRun *> &own, const StoredRun &latest)
{
    Reference reference;
    const StoredRun *settingsOf = &latest; // the runs of a segment share this one's settings
    for (auto run = own.rbegin() + 1; run != own.rend(); ++run) {
        const StoredRun &earlier = **run;
        if (earlier.Noted() || earlier.WrongAnswer())
            continue;
        if (!latest.fingerprint.SameMachine(earlier.fingerprint) ||
            earlier.measurementVersion != latest.measurementVersion) {
            if (reference.otherMachine.empty())
                reference.otherMachine =
                    earlier.measurementVersion != latest.measurementVersion
                        ? "the measured work changed (version " +
                              std::to_string(earlier.measurementVersion) + " to " +
                              std::to_string(latest.measurementVersion) + ")"
                        : latest.fingerprint.MachineDifferenceFrom(earlier.fingerprint);
            continue;
        }
        if (!settingsOf->fingerprint.ChangeFrom(earlier.fingerprint).empty()) {
            // A step back past a second change would hold the latest to a mixture.
            if (settingsOf != &latest || reference.runs.size() >= kMinEarlierRuns)
                break;
            reference.since = latest.fingerprint.ChangeFrom(earlier.fingerprint);
            reference.runs.clear();
            settingsOf = &earlier;
        }
        reference.runs.push_back(&earlier);
    }
    return reference;
}

void judge(Comparison &comparison, const std::vector<double> &earlier, double latestMedian)
{
    const double median = Summarise(earlier).median;
    comparison.changePercent = (latestMedian / median - 1) * 100;
    comparison.pValue = PredictionTest(earlier, latestMedian).pValue;
    // The interval is about the earlier runs' mean, the change about their median: the smallest
    // change is where the latest would leave the interval, in the change's own direction.
    const auto interval = PredictionIntervalOf(earlier, kSignificance);
    const double edge = comparison.changePercent < 0 ? interval.lower : interval.upper;
    comparison.smallestChangePercent =
        std::max(std::abs(edge / median - 1) * 100, kMinChangePercent);
    // Every figure measured here is higher on a faster machine. Runs that can tell a change of
    // kMinChangePercent say "no change" of one smaller, sure of it or not.
    const bool small = std::abs(comparison.changePercent) < kMinChangePercent;
    if (comparison.pValue >= kSignificance &&
        !(small && comparison.smallestChangePercent <= kMinChangePercent))
        comparison.verdict = Comparison::Verdict::CannotTell;
    else if (small)
        comparison.verdict = Comparison::Verdict::NoChange;
    else
        comparison.verdict = comparison.changePercent < 0 ? Comparison::Verdict::Slower
                                                          : Comparison::Verdict::Faster;
}

// The recent step in the clean runs of the latest's machine, across every change on it; the
// oldest run the latest is held to marks where the runs it is held to begin.
std::optional<ChangePoint> trendOf(const std::vector<StoredRun> &runs,
                                   const std::string &measurement, const StoredRun &oldest)
{
    const auto clean = CleanRunsOfLatestMachine(runs, measurement);
    const auto begin = std::find(clean.begin(), clean.end(), &oldest);
    return TrendOf(StepsInRuns(clean), clean.size(),
                   static_cast<std::size_t>(begin - clean.begin()));
}

// "; the runs show a step of -3.1 % on 2026-12-01 (99.0 % confidence)", or nothing.
std::string trendText(const std::optional<ChangePoint> &trend, const FormatSettings &settings)
{
    if (!trend)
        return "";
    const auto seconds = static_cast<std::time_t>(trend->timeMs / 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &parts);
    return "; the runs show a step of " + SignedPercentText(trend->changePercent, settings) +
           " on " + day + " (" + ConfidenceText(trend->confidence, settings) + ")" +
           (trend->fingerprintChange.empty() ? "" : " when " + trend->fingerprintChange);
}

} // namespace

Comparison Compare(const std::vector<StoredRun> &runs, const std::string &measurement)
{
    Comparison comparison;
    comparison.measurement = measurement;
    if (const MeasurementRow *row = RowOfKey(measurement); row && !row->timed)
        return notComparable(comparison, std::string(row->name) + " is read, not timed");
    std::vector<const StoredRun *> own;
    for (const StoredRun &run : runs)
        if (run.measurement == measurement)
            own.push_back(&run);
    if (own.empty())
        return notComparable(comparison, "no run is stored");
    const StoredRun &latest = *own.back();
    comparison.latest = latest;
    if (latest.WrongAnswer())
        return notComparable(comparison, "the latest run computed a wrong answer");
    if (latest.Noted())
        return notComparable(comparison, "the latest run is doubtful: " + latest.notes.front());

    const Reference reference = referenceFor(own, latest);
    comparison.earlierRuns = reference.runs.size();
    comparison.since = reference.since;
    if (reference.runs.empty() && !reference.otherMachine.empty())
        return notComparable(comparison, reference.otherMachine);
    if (reference.runs.size() < kMinEarlierRuns)
        return notComparable(
            comparison,
            "fewer than " + std::to_string(kMinEarlierRuns) +
                " clean earlier runs on this machine (" + std::to_string(reference.runs.size()) +
                ")" + (reference.since.empty() ? "" : " before " + reference.since) +
                (reference.otherMachine.empty() ? "" : "; before them, " + reference.otherMachine));
    std::vector<double> earlier;
    for (const StoredRun *run : reference.runs)
        earlier.push_back(run->Median());
    judge(comparison, earlier, latest.Median());
    if (comparison.verdict == Comparison::Verdict::CannotTell ||
        comparison.verdict == Comparison::Verdict::NoChange)
        comparison.trend = trendOf(runs, measurement, *reference.runs.back());
    return comparison;
}

const char *Comparison::VerdictKey(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Slower:
        return "slower";
    case Verdict::Faster:
        return "faster";
    case Verdict::NoChange:
        return "no change";
    case Verdict::CannotTell:
        return "cannot tell";
    case Verdict::NotComparable:
        break;
    }
    return "not comparable";
}

std::string Comparison::Sentence(const FormatSettings &settings) const
{
    if (verdict == Verdict::NotComparable)
        return "not comparable: " + reason;
    const std::string test = "Student's t over the runs: " + ConfidenceText(1 - pValue, settings) +
                             ", the latest run's median against those of " +
                             std::to_string(earlierRuns) +
                             (since.empty() ? " earlier runs" : " runs before the change");
    const auto percent = [&](double value) { return FormatFloat("0.0", value, settings) + " %"; };
    const std::string change = percent(std::abs(changePercent));
    const std::string signedChange = SignedPercentText(changePercent, settings);
    const std::string sinceText = since.empty() ? "" : " since " + since;
    switch (verdict) {
    case Verdict::Slower:
        return "slower by " + change + sinceText + " (" + test + ")";
    case Verdict::Faster:
        return "faster by " + change + sinceText + " (" + test + ")";
    case Verdict::CannotTell:
        return signedChange + sinceText +
               ", which cannot be told from this machine's scatter: the smallest change these " +
               std::to_string(earlierRuns) + " runs can tell is " + percent(smallestChangePercent) +
               " (" + test + ")" + trendText(trend, settings);
    default:
        return "no change beyond " + percent(kMinChangePercent) + sinceText + " (" + signedChange +
               ", " + test + ")" + trendText(trend, settings);
    }
}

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
    return Band{quantile(values, 0.25), quantile(values, 0.5), quantile(values, 0.75)};
}

} // namespace cpugauge
