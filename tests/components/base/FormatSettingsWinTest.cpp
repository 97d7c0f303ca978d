/*
 * Tests the Windows side of the number settings. Utf8FromWide converts UTF-16 text.
 * FormatSettingsOfWindowsLocale reads a named locale's decimal and thousand separators as UTF-8.
 * GroupingFromWindows turns a Windows grouping string into the C library's one-byte-per-group
 * form. An unknown locale name leaves the default point and comma in place.
 */
#include "base/FormatSettingsWin.h"
#include "base/Utf8Win.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

using cpugauge::FormatSettingsOfWindowsLocale;
using cpugauge::GroupingFromWindows;
using cpugauge::Utf8FromWide;

namespace {

struct WideCase {
    const char *name;
    const wchar_t *wide;
    const char *utf8;
};

// The surrogate pair yields one four-byte character, while a lone high surrogate cannot be encoded
// and becomes the three-byte replacement character.
const WideCase kWideCases[] = {
    {"Empty", L"", ""},
    {"Ascii", L".,", ".,"},
    {"NoBreakSpaceIsTwoBytes", L"\u00a0", "\xc2\xa0"},
    {"NarrowNoBreakSpaceIsThreeBytes", L"\u202f", "\xe2\x80\xaf"},
    {"RightSingleQuoteIsThreeBytes", L"\u2019", "\xe2\x80\x99"},
    {"SurrogatePairIsFourBytes", L"\U0001F600", "\xf0\x9f\x98\x80"},
    {"LoneSurrogateIsReplaced", L"\xd800", "\xef\xbf\xbd"},
};

class Utf8FromWideTest : public testing::TestWithParam<WideCase> {};

INSTANTIATE_TEST_SUITE_P(Texts, Utf8FromWideTest, testing::ValuesIn(kWideCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(Utf8FromWideTest, ConvertsToUtf8)
{
    EXPECT_EQ(Utf8FromWide(GetParam().wide), GetParam().utf8);
}

// What the system's locale data gives, in UTF-8 where msvcrt's localeconv() would give code-page
// bytes (0xA0 for French, 0x92 for Swiss German).
struct LocaleCase {
    const char *name;
    const wchar_t *locale;
    const char *decimal;
    const char *thousand;
};

const LocaleCase kLocaleCases[] = {
    {"UnitedStates", L"en-US", ".", ","},
    {"Germany", L"de-DE", ",", "."},
    // What Wine's locale data gives; Windows' own data may group French with U+202F.
    {"FranceGroupsWithANoBreakSpace", L"fr-FR", ",", "\u00a0"},
    {"SwitzerlandGroupsWithAnApostrophe", L"de-CH", ".", "\u2019"},
};

class WindowsLocaleTest : public testing::TestWithParam<LocaleCase> {};

INSTANTIATE_TEST_SUITE_P(Locales, WindowsLocaleTest, testing::ValuesIn(kLocaleCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(WindowsLocaleTest, ReadsTheSeparatorsInUtf8)
{
    const auto settings = FormatSettingsOfWindowsLocale(GetParam().locale);
    EXPECT_EQ(settings.DecimalSeparator, GetParam().decimal);
    EXPECT_EQ(settings.ThousandSeparator, GetParam().thousand);
}

TEST(WindowsLocale, GroupingInTheCLibrarysForm)
{
    // Each ';'-separated number is a group size. A trailing 0 repeats the last size, so "3;2;0"
    // becomes "\3\2", while "3" alone ends in CHAR_MAX and stops grouping after one group. Empty,
    // zero and malformed strings fall back to "\3", as does "12;0".
    const std::pair<std::wstring, std::string> cases[] = {
        {L"3;0", "\3"},
        {L"3;2;0", "\3\2"},
        {L"3", std::string("\3") + static_cast<char>(CHAR_MAX)},
        {L"0", "\3"},
        {L"", "\3"},
        {L"3;x", "\3"},
        {L"12;0", "\3"},
    };
    for (const auto &[windows, c] : cases)
        EXPECT_EQ(GroupingFromWindows(windows), c) << std::string(windows.begin(), windows.end());
    // en-US has three-digit groups that repeat, so its grouping is "\3" alone.
    EXPECT_EQ(FormatSettingsOfWindowsLocale(L"en-US").Grouping, "\3");
}

TEST(WindowsLocale, UnknownLocaleKeepsTheDefaults)
{
    const auto settings = FormatSettingsOfWindowsLocale(L"xx-NOWHERE");
    EXPECT_EQ(settings.DecimalSeparator, ".");
    EXPECT_EQ(settings.ThousandSeparator, ",");
}

} // namespace
