#include "cores/Affinity.h"

#include <sched.h>

#include <cerrno>
#include <cstring>

namespace cpugauge {

std::string PinToProcessor(int cpu)
{
    if (cpu < 0 || cpu >= CPU_SETSIZE)
        return "no such processor";
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0)
        return std::strerror(errno);
    return {};
}

std::filesystem::path SelfExecutable()
{
    // The kernel's link to the running file: no search, no name from outside.
    return "/proc/self/exe";
}

} // namespace cpugauge
