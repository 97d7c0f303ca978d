#pragma once

#include "cores/ProcessorAllowance.h"

#include <optional>

namespace cpugauge {

// What the machine offers as a system without the kernel's files tells it through its own calls
// (SystemAllowanceWin.cpp); nullopt where the files say it (SystemAllowancePosix.cpp).
std::optional<ProcessorAllowance> SystemAllowance();

} // namespace cpugauge
