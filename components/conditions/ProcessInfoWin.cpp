#include "conditions/ProcessInfo.h"

#include <windows.h>

namespace cpugauge {

std::optional<int> CurrentCpu()
{
    return static_cast<int>(GetCurrentProcessorNumber());
}

// Windows counts a process's time in scheduler ticks of about 15 ms, as long as a whole Whetstone
// run, and keeps no total for its finished children (the speed host): neither could judge a run.
std::optional<double> OwnCpuMilliseconds()
{
    return std::nullopt;
}

std::optional<double> ChildrenCpuMilliseconds()
{
    return std::nullopt;
}

std::optional<double> KernelTicksPerSecond()
{
    return std::nullopt;
}

std::filesystem::path KernelFilesRoot()
{
    return {};
}

} // namespace cpugauge
