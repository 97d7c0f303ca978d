/*
 * Keeps one machine's clean runs of one work, summarises each by a median and maps the change
 * points found among those medians back to the whole history.
 */
#include "history/MachineSteps.h"

#include "base/Statistics.h"

namespace cpugauge {

std::vector<ChangePoint> MachineSteps(const std::vector<StoredRun> &runs, const StoredRun &latest)
{
    std::vector<std::size_t> own; // where each clean run of the machine and work lies in runs
    std::vector<double> medians;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const StoredRun &run = runs[i];
        if (run.measurement != latest.measurement || run.Noted() || run.WrongAnswer() ||
            run.measurementVersion != latest.measurementVersion ||
            !run.fingerprint.SameMachine(latest.fingerprint))
            continue;
        own.push_back(i);
        // A run kept without samples is summarised by its value alone.
        medians.push_back(run.samples.empty() ? run.value : Summarise(run.samples).median);
    }
    std::vector<ChangePoint> steps = FindChangePoints(medians);
    for (ChangePoint &step : steps) {
        // step.index counts among the clean runs only; own maps it back to runs, and the
        // fingerprint is compared with the clean run just before, not the run just before in runs.
        const StoredRun &first = runs[own[step.index]];
        step.timeMs = first.timeMs;
        step.fingerprintChange =
            first.fingerprint.ChangeFrom(runs[own[step.index - 1]].fingerprint);
        // Rewritten last, since the lines above still need it as a position in own.
        step.index = own[step.index];
    }
    return steps;
}

} // namespace cpugauge
