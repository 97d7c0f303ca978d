#include "cores/SystemAllowance.h"

namespace cpugauge {

// Linux says it in /proc and /sys, read by AllowanceReader.
std::optional<ProcessorAllowance> SystemAllowance()
{
    return std::nullopt;
}

} // namespace cpugauge
