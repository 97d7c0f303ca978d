#include "conditions/ProcessInfo.h"

#include <windows.h>

namespace cpugauge {

// Numbered across the machine's processor groups, group after group, as every core numbers them.
std::optional<int> CurrentCpu()
{
    PROCESSOR_NUMBER number{};
    GetCurrentProcessorNumberEx(&number);
    int cpu = number.Number;
    for (WORD group = 0; group < number.Group; ++group)
        cpu += static_cast<int>(GetActiveProcessorCount(group));
    return cpu;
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
