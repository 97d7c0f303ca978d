#pragma once

#include <string>
#include <string_view>

namespace cpugauge {

// Windows reports text in UTF-16; the core speaks UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

} // namespace cpugauge
