#pragma once

#include "conditions/Conditions.h"
#include "conditions/SampledFigure.h"

#include <optional>
#include <string>
#include <string_view>

namespace cpugauge {

// Conditions as one line of blank-separated key=value pairs in the C locale, to carry them from
// the process a measurement ran in to the one that shows it. The keys are those of the JSON
// report; the hypervisor is left out, the reader knows it as well.
std::string ConditionsToLine(const Conditions &conditions);
// What the line holds; unknown keys are passed over, a malformed value refuses the line.
std::optional<Conditions> ConditionsFromLine(std::string_view line);

// Other samples the same way: their count, how many were disturbed, then their conditions.
std::string OtherSamplesToLine(const OtherSamples &others);
std::optional<OtherSamples> OtherSamplesFromLine(std::string_view line);

} // namespace cpugauge
