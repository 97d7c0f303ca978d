#pragma once

#include "export/PrometheusFleet.h"
#include "history/HistoryStore.h"
#include "measure/Measurement.h"

#include <vector>

namespace cpugauge {

// What the Prometheus file adds for the fleet's rules: this machine as the history fingerprints
// it, and the latest step (StepsInRuns) in its clean runs (CleanRunsOf) of each timed measurement
// of results, those results among the runs when they are to be kept. store: null where the system
// does not say where the history lies. A history that cannot be read gives no steps, and no
// message: keeping the runs says why.
PrometheusFleet ReadFleet(const std::vector<MeasurementResult> &results, const HistoryStore *store,
                          bool kept);

} // namespace cpugauge
