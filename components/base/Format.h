#pragma once

#include "base/FormatSettings.h"

#include <string>
#include <string_view>

namespace cpugauge {

// Formats value with a picture such as "#,###.#0": '0' a required digit, '#' an optional one,
// ',' before the point asks for thousands grouping, '.' the decimal point. The value is taken at
// 15 significant digits and rounded half away from zero; a zero result carries no sign.
std::string FormatFloat(std::string_view pattern, double value, const FormatSettings &settings);

// One integer in a printf-like pattern that knows only %d (with an optional '-' and width) and %%.
std::string FormatInteger(std::string_view pattern, long long value);

} // namespace cpugauge
