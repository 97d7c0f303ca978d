#pragma once

#include <string>

namespace cpugauge {

// The system's text for a Windows error code, in UTF-8 and without its closing line break;
// "error N" when the system has none.
std::string SystemMessage(unsigned long code);

} // namespace cpugauge
