#pragma once

#include "FormatSettings.h"

namespace cpugauge {

// The separators of a Windows locale ("fr-FR"; nullptr for the user's own) in UTF-8, read from
// the system rather than the C library, whose localeconv() gives code-page bytes. What the
// system does not give keeps the defaults.
FormatSettings FormatSettingsOfWindowsLocale(const wchar_t *localeName);

} // namespace cpugauge
