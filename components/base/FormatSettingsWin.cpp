#include "base/FormatSettingsWin.h"

#include "base/Utf8Win.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

namespace cpugauge {

namespace {

std::wstring localeText16(const wchar_t *localeName, LCTYPE what)
{
    wchar_t text[16]; // the system's limit for a separator is four characters
    const int length = GetLocaleInfoEx(localeName, what, text, static_cast<int>(std::size(text)));
    return length > 1 ? std::wstring(text, static_cast<std::size_t>(length - 1)) : std::wstring();
}

std::string localeText(const wchar_t *localeName, LCTYPE what)
{
    return Utf8FromWide(localeText16(localeName, what));
}

} // namespace

std::string GroupingFromWindows(std::wstring_view grouping)
{
    std::string sizes;
    bool repeats = false;
    std::size_t start = 0;
    while (start <= grouping.size()) {
        const auto end = std::min(grouping.find(L';', start), grouping.size());
        const std::wstring_view field = grouping.substr(start, end - start);
        start = end + 1;
        if (field.size() != 1 || field[0] < L'0' || field[0] > L'9')
            return FormatSettings{}.Grouping;
        if (field[0] == L'0') {
            repeats = true;
            break;
        }
        sizes += static_cast<char>(field[0] - L'0');
    }
    if (sizes.empty())
        return FormatSettings{}.Grouping;
    // Without the trailing 0 the last group does not repeat: the C form ends it with CHAR_MAX.
    return repeats ? sizes : sizes + static_cast<char>(CHAR_MAX);
}

FormatSettings FormatSettingsOfWindowsLocale(const wchar_t *localeName)
{
    std::string decimal = localeText(localeName, LOCALE_SDECIMAL);
    if (decimal.empty())
        decimal = FormatSettings{}.DecimalSeparator;
    std::string thousand = localeText(localeName, LOCALE_STHOUSAND);
    if (thousand.empty())
        thousand = FormatSettings::FallbackThousandSeparator(decimal);
    return {decimal, thousand, GroupingFromWindows(localeText16(localeName, LOCALE_SGROUPING))};
}

// On Windows the user's separators come from the system's locale settings, which is what
// setlocale(LC_ALL, "") selects as well.
FormatSettings FormatSettings::FromUserLocale()
{
    return FormatSettingsOfWindowsLocale(LOCALE_NAME_USER_DEFAULT);
}

} // namespace cpugauge
