#pragma once

#include "conditions/Conditions.h"

#include <nlohmann/json.hpp>

namespace cpugauge {

// The conditions as machine output, each source the system told under its own member, and the
// doubts; what the console prints and what the history keeps.
nlohmann::ordered_json JsonOf(const Conditions &conditions);

} // namespace cpugauge
