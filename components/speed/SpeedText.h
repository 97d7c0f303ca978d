#pragma once

#include "base/FormatSettings.h"

#include <string>

namespace cpugauge {

// The speed index, given in hundredths, as people read it: grouped thousands and two decimals.
std::string SpeedIndexText(double hundredths, const FormatSettings &settings);
// The same after "Now = ", as the speed component has always shown it.
std::string SpeedText(double hundredths, const FormatSettings &settings);

} // namespace cpugauge
