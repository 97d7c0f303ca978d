#pragma once

#include "measure/Measurement.h"

#include <nlohmann/json.hpp>

namespace cpugauge {

// A measurement's result as machine output: raw values, C-locale text, its conditions.
nlohmann::ordered_json JsonOf(const MeasurementResult &result);
nlohmann::ordered_json JsonOf(const Conditions &conditions);

} // namespace cpugauge
