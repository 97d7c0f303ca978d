/*
 * Builds what the Prometheus file adds for the fleet: the machine's fingerprint, read from fresh
 * conditions, and for each timed measurement the latest step found in its clean runs. The current
 * results are matched to their StoredRun by index, and they join the stored runs only when kept is
 * true.
 */
#include "FleetReading.h"

#include "base/Exception.h"
#include "conditions/Conditions.h"
#include "cpugauge-version.h"
#include "history/Fingerprint.h"
#include "history/RunSteps.h"
#include "measure/MeasurementTable.h"

namespace cpugauge {

PrometheusFleet ReadFleet(const std::vector<MeasurementResult> &results, const HistoryStore *store,
                          bool kept)
{
    PrometheusFleet fleet;
    // The processor, microcode and kernel owe nothing to a run's conditions.
    const Fingerprint machine = ReadFingerprint(Conditions());
    fleet.machine = {machine.cpuVendor,   machine.cpuFamily, machine.cpuModel,
                     machine.cpuStepping, machine.microcode, machine.kernel};
    // Without a store the fleet carries only the machine.
    if (!store)
        return fleet;
    std::vector<StoredRun> runs;
    // An unreadable history gives the machine alone, with no steps and no message.
    try {
        runs = store->Runs(HistoryStore::Parts::Compared);
    } catch (const Exception &) {
        return fleet;
    }
    std::vector<StoredRun> now;
    for (const MeasurementResult &result : results)
        now.push_back(StoredRunOf(result, CPUGAUGE_VERSION));
    if (kept)
        runs.insert(runs.end(), now.begin(), now.end());
    // now[i] is results[i] as a StoredRun. It is passed to CleanRunsOf even when it was not added
    // to runs.
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!RowOf(results[i].measurement).timed)
            continue;
        // Only the last step is reported, with its change and time. A measurement with no step
        // adds nothing.
        const auto steps = StepsInRuns(CleanRunsOf(runs, now[i]));
        if (!steps.empty())
            fleet.steps.push_back(
                {results[i].measurement, steps.back().changePercent, steps.back().timeMs});
    }
    return fleet;
}

} // namespace cpugauge
