#pragma once

#include <string>
#include <string_view>

namespace cpugauge {

// Text from elsewhere (an argument, a plug-in's message, what the speed host wrote) as it may be
// shown on a terminal: control characters (C0, DEL, C1) and bytes that are not UTF-8 as \xNN;
// other characters as they are. Nothing in it can move the cursor or change the terminal's state.
// An argument is quoted back exactly, its backslashes doubled; a message keeps them, so that a
// Windows path in it reads as a path.
enum class Backslashes { Doubled, Kept };
std::string EscapedText(std::string_view text, Backslashes backslashes = Backslashes::Doubled);

} // namespace cpugauge
