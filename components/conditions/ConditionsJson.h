#pragma once

#include "conditions/Conditions.h"
#include "conditions/SampledFigure.h"

#include <nlohmann/json.hpp>

namespace cpugauge {

// The conditions as machine output, each source the system told under its own member, and the
// doubts; what the console prints and what the history keeps.
nlohmann::ordered_json JsonOf(const Conditions &conditions);
// The samples a figure was not made of: how many, how many were disturbed, their conditions.
nlohmann::ordered_json JsonOf(const OtherSamples &others);

} // namespace cpugauge
