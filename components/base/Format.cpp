/*
 * Formats numbers by hand rather than through the C library's locale. FormatFloat turns the
 * picture into digit counts and takes the value's 15 significant digits from std::to_chars. It
 * rounds them at the last decimal shown, then builds the integer and fraction parts, groups the
 * integer part by the settings' grouping and joins the parts with the settings' separators.
 * FormatInteger expands a minimal %d pattern. Both throw std::invalid_argument on a pattern
 * character they do not handle.
 */
#include "base/Format.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace cpugauge {

namespace {

// The counts a picture asks for; "#,###.#0" gives grouping, no required integer digit, and two
// decimals at least and at most.
struct Picture {
    bool grouping = false;
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
};

// Only the first '.' switches to decimals; a second '.', or a ',' after the point, falls through
// to the last branch and throws, as does any character other than '0', '#', ',' and '.'.
Picture parsePicture(std::string_view pattern)
{
    Picture picture;
    bool afterPoint = false;
    for (char c : pattern) {
        if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            picture.grouping = true;
        } else if ((c == '0' || c == '#') && afterPoint) {
            ++picture.maxDecimals;
            if (c == '0')
                picture.minDecimals = picture.maxDecimals;
        } else if (c == '0') {
            ++picture.minIntegerDigits;
        } else if (c != '#') {
            throw std::invalid_argument("FormatFloat: unsupported picture character");
        }
    }
    return picture;
}

constexpr int kSignificantDigits = 15;

// The magnitude as kSignificantDigits decimal digits d0.d1d2... times 10^exponent.
void decimalDigits(double magnitude, std::string &digits, int &exponent)
{
    // Precision 14 in scientific form gives 15 digits, as in "1.23450000000000e+03" for 1234.5,
    // which becomes the digits "123450000000000" and exponent 3.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                std::chars_format::scientific, kSignificantDigits - 1);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    auto e = text.find('e');
    digits.clear();
    for (char c : text.substr(0, e))
        if (c != '.')
            digits += c;
    std::string_view exponentText = text.substr(e + 1);
    // std::from_chars does not accept a leading '+', so it is stripped first.
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
}

// Example: "1234567" with grouping "\3" cuts "567", then "234", then stops because 3 is not less
// than the 1 digit left, giving "1,234,567"; with "\3\2" it gives "12,34,567".
std::string grouped(const std::string &integerDigits, const FormatSettings &settings)
{
    // Groups are cut from the right, each as long as the grouping says, until it ends or the
    // digits run out.
    std::size_t left = integerDigits.size();
    std::size_t groupIndex = 0;
    std::vector<std::string> groups;
    for (;;) {
        // Past the end of the grouping its last size repeats; an empty grouping means no grouping,
        // and a group never takes every remaining digit, so no separator leads.
        const char size = groupIndex < settings.Grouping.size()
                              ? settings.Grouping[groupIndex]
                              : (settings.Grouping.empty() ? CHAR_MAX : settings.Grouping.back());
        if (size <= 0 || size == CHAR_MAX || static_cast<std::size_t>(size) >= left)
            break;
        left -= static_cast<std::size_t>(size);
        groups.push_back(integerDigits.substr(left, static_cast<std::size_t>(size)));
        ++groupIndex;
    }
    std::string out = integerDigits.substr(0, left);
    for (auto group = groups.rbegin(); group != groups.rend(); ++group)
        out += settings.ThousandSeparator + *group;
    return out;
}

} // namespace

std::string FormatFloat(std::string_view pattern, double value, const FormatSettings &settings)
{
    const Picture picture = parsePicture(pattern);
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    // A zero value skips to_chars and keeps fifteen '0' digits at exponent 0.
    std::string digits(kSignificantDigits, '0');
    int exponent = 0;
    if (value != 0)
        decimalDigits(std::fabs(value), digits, exponent);

    // Digits d0..d(keep-1) stand left of the last decimal we show.
    const int keep = exponent + 1 + picture.maxDecimals;
    // keep below zero means the value lies under half a unit of the last decimal shown, as 0.004
    // with one decimal (exponent -3, keep -1), so it becomes zero; keep of 15 or more needs no
    // rounding.
    if (keep < 0) {
        digits.assign(kSignificantDigits, '0');
        exponent = 0;
    } else if (keep < kSignificantDigits) {
        // The digit just past the last one shown decides; the magnitude is rounded and the sign is
        // added later, which makes the rounding half away from zero.
        const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (roundUp) {
            int i = keep - 1;
            // The carry runs left through nines: 9.96 with one decimal keeps "99", carries to "00"
            // and inserts a '1' with exponent 1, so the value becomes 10.0. Likewise 0.05 has keep
            // 0, rounds up from nothing and becomes 0.1.
            for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i)
                digits[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
    }

    auto digitAt = [&](int position) { // position 0 is d0, the digit at 10^exponent
        return position >= 0 && position < static_cast<int>(digits.size())
                   ? digits[static_cast<std::size_t>(position)]
                   : '0';
    };

    std::string integerPart;
    // With a negative exponent this loop adds nothing; leading zeros are then stripped and
    // restored only up to minIntegerDigits.
    for (int position = 0; position <= exponent; ++position)
        integerPart += digitAt(position);
    const auto firstNonZero = integerPart.find_first_not_of('0');
    integerPart.erase(0, firstNonZero == std::string::npos ? integerPart.size() : firstNonZero);
    if (static_cast<int>(integerPart.size()) < picture.minIntegerDigits)
        integerPart.insert(
            0, static_cast<std::size_t>(picture.minIntegerDigits) - integerPart.size(), '0');

    std::string fraction;
    for (int d = 1; d <= picture.maxDecimals; ++d)
        fraction += digitAt(exponent + d);
    // Decimals beyond minDecimals are the optional '#' ones, so their trailing zeros are dropped.
    while (static_cast<int>(fraction.size()) > picture.minDecimals && fraction.back() == '0')
        fraction.pop_back();

    // "#.##" with a zero value would otherwise be empty; it gives "0".
    if (integerPart.empty() && fraction.empty())
        integerPart.push_back('0');

    // The sign is shown only when a nonzero digit is shown, so -0.001 with "0.00" gives "0.00",
    // not "-0.00".
    const bool nonZero = (integerPart + fraction).find_first_not_of('0') != std::string::npos;
    std::string out = value < 0 && nonZero ? "-" : "";
    out += picture.grouping ? grouped(integerPart, settings) : integerPart;
    if (!fraction.empty())
        out += settings.DecimalSeparator + fraction;
    return out;
}

// Example: "%-5d|" with 42 gives "42   |"; a width shorter than the number never cuts it, and a
// '%' at the pattern's end throws.
std::string FormatInteger(std::string_view pattern, long long value)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (++i < pattern.size() && pattern[i] == '%') {
            out += '%';
            continue;
        }
        const bool leftAlign = i < pattern.size() && pattern[i] == '-';
        if (leftAlign)
            ++i;
        std::size_t width = 0;
        for (; i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9'; ++i)
            width = width * 10 + static_cast<std::size_t>(pattern[i] - '0');
        if (i >= pattern.size() || pattern[i] != 'd')
            throw std::invalid_argument("FormatInteger: only %d is supported");
        std::string number = std::to_string(value);
        const std::string padding(number.size() < width ? width - number.size() : 0, ' ');
        out += leftAlign ? number + padding : padding + number;
    }
    return out;
}

} // namespace cpugauge
