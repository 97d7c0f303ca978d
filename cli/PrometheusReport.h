#pragma once

#include "export/PrometheusFleet.h"
#include "measure/Measurement.h"
#include "sustained/SustainedRun.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

namespace cpugauge {

// Replaces file with the figures in Prometheus's text format (PrometheusText.h), what fleet adds
// after them, and the sustained run's figures where it gave some, at once, never in part:
//   cpugauge_whetstone_sustained_kwips, cpugauge_whetstone_sustained_ratio
// Returns false after saying why on err when it could not.
bool WritePrometheusReport(const std::filesystem::path &file,
                           const std::vector<MeasurementResult> &results,
                           const PrometheusFleet &fleet,
                           const std::optional<SustainedResult> &sustained, std::ostream &err);

} // namespace cpugauge
