/*
 * Checks, over a table of cases, that EscapedText writes as \xNN text the control bytes and the
 * bytes that do not form valid UTF-8, overlong forms included. Plain ASCII and well-formed UTF-8
 * pass unchanged.
 */
#include "base/EscapedText.h"

#include <gtest/gtest.h>

using cpugauge::EscapedText;

struct ShownCase {
    const char *name;
    std::string text;
    std::string shown;
};

class ShownTextCases : public testing::TestWithParam<ShownCase> {};

const ShownCase kShownCases[] = {
    {"Plain", "Cannot load CPU.dll ", "Cannot load CPU.dll "},
    {"UTF8",
     "Gr\xc3\xb6\xc3\x9f"
     "e \xe2\x82\xac",
     "Gr\xc3\xb6\xc3\x9f"
     "e \xe2\x82\xac"},
    {"EscapeSequence", "\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
    {"NewlineAndDelete", "a\nb\x7f", "a\\x0ab\\x7f"},
    {"C1Control",
     "\xc2\x9b"
     "31m",
     "\\xc2\\x9b"
     "31m"},
    {"NotUtf8",
     "\xff\xfe"
     "a\xc3",
     "\\xff\\xfe"
     "a\\xc3"},
    {"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
    {"Backslash", "C:\\x1b", "C:\\\\x1b"},
};

// The lambda names each instance after the case, so failures show "Table/…/Plain" and the like.
INSTANTIATE_TEST_SUITE_P(Table, ShownTextCases, testing::ValuesIn(kShownCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ShownTextCases, NothingCanDriveTheTerminal)
{
    EXPECT_EQ(EscapedText(GetParam().text), GetParam().shown);
}

// With Backslashes::Kept a path's own backslashes stay single while ESC is still escaped; by
// default they are doubled, as the Backslash case shows.
TEST(EscapedText, AMessageKeepsAWindowsPathsBackslashes)
{
    EXPECT_EQ(EscapedText("not found in C:\\users\\x\x1b", cpugauge::Backslashes::Kept),
              "not found in C:\\users\\x\\x1b");
}
