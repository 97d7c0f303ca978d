#pragma once

#include "conditions/ConditionsJson.h"
#include "measure/Measurement.h"

#include <nlohmann/json.hpp>

namespace cpugauge {

// A measurement's result as machine output: raw values, C-locale text, its conditions
// (ConditionsJson.h).
nlohmann::ordered_json JsonOf(const MeasurementResult &result);

} // namespace cpugauge
