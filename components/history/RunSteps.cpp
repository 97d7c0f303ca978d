/*
 * Picks the clean runs of one measurement on one machine, finds steps in their medians and judges
 * whether the last step is recent enough to be the trend, and formats percentages and confidences
 * for showing them. CleanRunsOf or CleanRunsOfLatestMachine gives the pointers that StepsInRuns
 * reads, so they point into runs and last only while that vector is kept unchanged; TrendOf takes
 * StepsInRuns's steps with the count of those clean runs.
 */
#include "history/RunSteps.h"

#include "base/Format.h"

#include <algorithm>
#include <cmath>

namespace cpugauge {

std::vector<const StoredRun *> CleanRunsOf(const std::vector<StoredRun> &runs,
                                           const StoredRun &like)
{
    std::vector<const StoredRun *> clean;
    for (const StoredRun &run : runs)
        if (run.measurement == like.measurement && !run.Noted() && !run.WrongAnswer() &&
            run.measurementVersion == like.measurementVersion &&
            run.fingerprint.SameMachine(like.fingerprint))
            clean.push_back(&run);
    return clean;
}

std::vector<const StoredRun *> CleanRunsOfLatestMachine(const std::vector<StoredRun> &runs,
                                                        const std::string &measurement)
{
    // Searched from the back, so the newest run of the measurement decides which machine and which
    // measured work count.
    const auto latest = std::find_if(runs.rbegin(), runs.rend(), [&](const StoredRun &run) {
        return run.measurement == measurement;
    });
    return latest == runs.rend() ? std::vector<const StoredRun *>() : CleanRunsOf(runs, *latest);
}

std::vector<ChangePoint> StepsInRuns(const std::vector<const StoredRun *> &clean)
{
    std::vector<double> medians;
    medians.reserve(clean.size());
    for (const StoredRun *run : clean)
        medians.push_back(run->Median());
    std::vector<ChangePoint> steps = FindChangePoints(medians);
    for (ChangePoint &step : steps) {
        // The run before the step is read too, so each index FindChangePoints gives is relied on
        // to be at least 1.
        const StoredRun &first = *clean[step.index];
        step.timeMs = first.timeMs;
        step.fingerprintChange = first.fingerprint.ChangeFrom(clean[step.index - 1]->fingerprint);
    }
    return steps;
}

std::optional<ChangePoint> TrendOf(const std::vector<ChangePoint> &steps, std::size_t runs,
                                   std::size_t referenceBegin)
{
    if (steps.empty())
        return std::nullopt;
    const ChangePoint &last = steps.back();
    // With 50 clean runs, a step at index 35 counts (35 + 20 >= 50), while one at 25 counts only
    // when referenceBegin is below 25.
    if (last.index + kTrendRuns >= runs || last.index > referenceBegin)
        return last;
    return std::nullopt;
}

std::string SignedPercentText(double percent, const FormatSettings &settings)
{
    return (percent < 0 ? "-" : "+") + FormatFloat("0.0", std::abs(percent), settings) + " %";
}

std::string ConfidenceText(double confidence, const FormatSettings &settings)
{
    const double percent = confidence * 100;
    // Anything above 99.9 is shown as "over 99.9" rather than as its digits: 0.9995 gives 99.95
    // and so "over 99.9 % confidence".
    return (percent > 99.9 ? std::string("over 99.9") : FormatFloat("0.0", percent, settings)) +
           " % confidence";
}

} // namespace cpugauge
