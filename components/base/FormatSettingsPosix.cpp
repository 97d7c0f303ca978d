/*
 * Copies the current C locale's separators from localeconv into FormatSettings, keeping the
 * defaults where a field is empty or absent. A grouping whose first size is non-positive or
 * CHAR_MAX means no grouping and keeps the default threes.
 */
#include "base/FormatSettings.h"

#include <climits>
#include <clocale>

namespace cpugauge {

FormatSettings FormatSettings::FromUserLocale()
{
    FormatSettings settings;
    if (const std::lconv *conv = std::localeconv()) {
        if (conv->decimal_point && *conv->decimal_point)
            settings.DecimalSeparator = conv->decimal_point;
        if (conv->thousands_sep && *conv->thousands_sep)
            settings.ThousandSeparator = conv->thousands_sep;
        else
            settings.ThousandSeparator = FallbackThousandSeparator(settings.DecimalSeparator);
        if (conv->grouping && *conv->grouping > 0 && *conv->grouping != CHAR_MAX)
            settings.Grouping = conv->grouping;
    }
    return settings;
}

} // namespace cpugauge
