/*
 * Asks FormatMessageW for the system's text of an error code, letting it allocate the buffer that
 * LocalFree then releases. Trailing line breaks and blanks are trimmed and the rest is converted
 * to UTF-8, falling back to "error N" when nothing remains.
 */
#include "base/SystemMessageWin.h"

#include "base/Utf8Win.h"

#include <windows.h>

namespace cpugauge {

std::string SystemMessage(unsigned long code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // When the call fails, text stays null and the message is empty, which leads to the fallback.
    std::wstring message(text ? text : L"", text ? length : 0);
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty())
        return "error " + std::to_string(code);
    return Utf8FromWide(message);
}

} // namespace cpugauge
