#pragma once

#include "base/FormatSettings.h"

#include <string>
#include <string_view>

namespace cpugauge {

// Formats value with a picture such as "#,###.#0": '0' a required digit, '#' an optional one,
// ',' before the point asks for thousands grouping, '.' the decimal point. The value is taken at
// 15 significant digits and rounded half away from zero; a zero result carries no sign.
// A picture character it does not know throws std::invalid_argument: the pictures are the
// program's own literals, so that is a programming error, never a measurement's (Exception.h).
std::string FormatFloat(std::string_view pattern, double value, const FormatSettings &settings);

// One integer in a printf-like pattern that knows only %d (with an optional '-' and width) and %%.
// Any other conversion is a programming error, as for FormatFloat.
std::string FormatInteger(std::string_view pattern, long long value);

} // namespace cpugauge
