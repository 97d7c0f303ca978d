#pragma once

#include <string>

namespace cpugauge {

// The user's number separators, read once at start-up by the program and handed down.
// UTF-8 strings, since some locales separate with a multi-byte character.
struct FormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
    // The sizes of the digit groups from the right, as the C library gives them: each byte one
    // group's size, the last repeating, CHAR_MAX or a non-positive size ending the grouping.
    // "\3" groups in threes; "\3\2" is the Indian 12,34,567.
    std::string Grouping = "\3";

    // The user's separators: on POSIX systems those of the C library's current LC_NUMERIC, which
    // the programs take from the environment at start (setlocale(LC_ALL, "")); on Windows those
    // of the user's locale settings, read from the system (FormatSettingsWin.h). An empty
    // grouping character falls back to ",", a locale without grouping to threes.
    static FormatSettings FromUserLocale();
    // The grouping character for a locale that names none: "," unless that is the decimal point.
    static std::string FallbackThousandSeparator(const std::string &decimalSeparator);
};

} // namespace cpugauge
