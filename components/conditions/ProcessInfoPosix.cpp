/*
 * POSIX answers to the ProcessInfo queries, through sched_getcpu, getrusage and sysconf, with the
 * kernel's files under "/".
 */
#include "conditions/ProcessInfo.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace cpugauge {

namespace {
double milliseconds(const rusage &usage)
{
    // 1 s and 500000 µs give 1500 ms.
    const auto ms = [](const timeval &time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
} // namespace

std::optional<int> CurrentCpu()
{
    const int cpu = sched_getcpu();
    // sched_getcpu returns -1 on failure.
    return cpu >= 0 ? std::optional<int>(cpu) : std::nullopt;
}

std::optional<double> OwnCpuMilliseconds()
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    // User and system time of the process plus those of its children that have been waited for.
    return milliseconds(self) + milliseconds(children);
}

std::optional<double> ChildrenCpuMilliseconds()
{
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    return milliseconds(children);
}

std::optional<double> KernelTicksPerSecond()
{
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? std::optional<double>(ticks) : std::nullopt;
}

std::filesystem::path KernelFilesRoot()
{
    return "/";
}

} // namespace cpugauge
