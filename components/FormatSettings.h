#pragma once

#include <string>

namespace cpugauge {

// The user's number separators, read once at start-up by the program and handed down.
// UTF-8 strings, since some locales separate with a multi-byte character.
struct FormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";

    // From the C library's current LC_NUMERIC (on Windows, from the user's locale settings, see
    // FormatSettingsWin.h); an empty grouping character falls back to ",".
    static FormatSettings FromCLocale();
};

} // namespace cpugauge
