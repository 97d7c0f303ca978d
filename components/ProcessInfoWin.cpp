#include "ProcessInfo.h"

#include <windows.h>

namespace cpugauge {

namespace {
double milliseconds(const FILETIME &time)
{
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 1e4; // 100 ns units
}
} // namespace

std::optional<int> CurrentCpu()
{
    return static_cast<int>(GetCurrentProcessorNumber());
}

// Children are not counted here: Windows keeps no total for the finished children of a process.
double OwnCpuMilliseconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    return milliseconds(kernel) + milliseconds(user);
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
