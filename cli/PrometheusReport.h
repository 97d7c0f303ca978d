#pragma once

#include "measure/Measurement.h"

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace cpugauge {

// Replaces file with the figures in Prometheus's text format (PrometheusText.h), at once, never in
// part. Returns false after saying why on err when it could not.
bool WritePrometheusReport(const std::filesystem::path &file,
                           const std::vector<MeasurementResult> &results, std::ostream &err);

} // namespace cpugauge
