#pragma once

#include "base/FormatSettings.h"

#include <climits>
#include <string>
#include <string_view>

namespace cpugauge {

// The separators of a Windows locale ("fr-FR"; nullptr for the user's own) in UTF-8, read from
// the system rather than the C library, whose localeconv() gives code-page bytes. What the
// system does not give keeps the defaults.
FormatSettings FormatSettingsOfWindowsLocale(const wchar_t *localeName);

// A Windows digit grouping ("3;0", "3;2;0"; a trailing 0 repeats the group before it) in the C
// library's form that FormatSettings keeps; no grouping at all gives threes.
std::string GroupingFromWindows(std::wstring_view grouping);

} // namespace cpugauge
