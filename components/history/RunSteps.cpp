#include "history/RunSteps.h"

#include "base/Format.h"

#include <cmath>

namespace cpugauge {

std::vector<const StoredRun *> CleanRunsOfLatestMachine(const std::vector<StoredRun> &runs,
                                                        const std::string &measurement)
{
    const StoredRun *latest = nullptr;
    for (auto run = runs.rbegin(); run != runs.rend() && !latest; ++run)
        if (run->measurement == measurement)
            latest = &*run;
    std::vector<const StoredRun *> clean;
    if (!latest)
        return clean;
    for (const StoredRun &run : runs)
        if (run.measurement == measurement && !run.Noted() && !run.WrongAnswer() &&
            run.measurementVersion == latest->measurementVersion &&
            run.fingerprint.SameMachine(latest->fingerprint))
            clean.push_back(&run);
    return clean;
}

std::vector<ChangePoint> StepsInRuns(const std::vector<const StoredRun *> &clean)
{
    std::vector<double> medians;
    medians.reserve(clean.size());
    for (const StoredRun *run : clean)
        medians.push_back(run->Median());
    std::vector<ChangePoint> steps = FindChangePoints(medians);
    for (ChangePoint &step : steps) {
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
    return (percent > 99.9 ? std::string("over 99.9") : FormatFloat("0.0", percent, settings)) +
           " % confidence";
}

} // namespace cpugauge
