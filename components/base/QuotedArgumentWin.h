#pragma once

#include <string>

namespace cpugauge {

// One argument of a Windows command line, quoted so that the C runtime's parser reads it back as
// it is.
std::wstring QuotedArgument(const std::wstring &argument);

} // namespace cpugauge
