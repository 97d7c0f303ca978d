#pragma once

#include "base/FormatSettings.h"
#include "cores/CoresResult.h"

#include <nlohmann/json.hpp>

#include <string>

namespace cpugauge {

// Every core as a compact table, one row per processor, and one summary line with the
// efficiency and the reasons.
std::string CoresText(const CoresResult &result, const FormatSettings &settings);
// Everything: the offer, each processor's samples and conditions, the sums and the reasons.
nlohmann::ordered_json CoresJson(const CoresResult &result);

} // namespace cpugauge
