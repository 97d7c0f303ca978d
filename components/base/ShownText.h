#pragma once

#include <string>
#include <string_view>

namespace cpugauge {

// Text from elsewhere (an argument, a plug-in's message, what the speed host wrote) as it may be
// shown on a terminal: control characters (C0, DEL, C1) and bytes that are not UTF-8 as \xNN, a
// backslash doubled; other characters as they are. Nothing in it can move the cursor or change
// the terminal's state.
std::string ShownText(std::string_view text);

} // namespace cpugauge
