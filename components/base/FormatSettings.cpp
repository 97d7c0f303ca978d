/*
 * Picks a grouping character that cannot be mistaken for the decimal point.
 */
#include "base/FormatSettings.h"

namespace cpugauge {

std::string FormatSettings::FallbackThousandSeparator(const std::string &decimalSeparator)
{
    return decimalSeparator == "," ? "." : ",";
}

} // namespace cpugauge
