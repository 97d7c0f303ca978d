#include "FormatSettingsWin.h"

#include "Utf8Win.h"

#include <windows.h>

#include <string>

namespace cpugauge {

namespace {

std::string localeText(const wchar_t *localeName, LCTYPE what)
{
    wchar_t text[16]; // the system's limit for a separator is four characters
    const int length = GetLocaleInfoEx(localeName, what, text, static_cast<int>(std::size(text)));
    if (length <= 1)
        return {};
    return Utf8FromWide(std::wstring_view(text, static_cast<std::size_t>(length - 1)));
}

} // namespace

FormatSettings FormatSettingsOfWindowsLocale(const wchar_t *localeName)
{
    std::string decimal = localeText(localeName, LOCALE_SDECIMAL);
    if (decimal.empty())
        decimal = FormatSettings{}.DecimalSeparator;
    std::string thousand = localeText(localeName, LOCALE_STHOUSAND);
    if (thousand.empty())
        thousand =
            decimal == "," ? FormatSettings{}.DecimalSeparator : FormatSettings{}.ThousandSeparator;
    return {decimal, thousand};
}

// On Windows the user's separators come from the system's locale settings, which is what
// setlocale(LC_ALL, "") selects as well.
FormatSettings FormatSettings::FromCLocale()
{
    return FormatSettingsOfWindowsLocale(LOCALE_NAME_USER_DEFAULT);
}

} // namespace cpugauge
