/*
 * Converts UTF-16 to UTF-8 with two WideCharToMultiByte calls: the first measures the byte count,
 * the second fills a string of that size.
 */
#include "base/Utf8Win.h"

#include <windows.h>

namespace cpugauge {

std::string Utf8FromWide(std::wstring_view text)
{
    // Empty text returns at once, so the measuring call is never made with a zero length.
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), bytes, nullptr, nullptr);
    return result;
}

} // namespace cpugauge
