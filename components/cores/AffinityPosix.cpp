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
    // The kernel's link to the running file: no search, no name from outside. Read rather than
    // started itself, so that under an emulator it names the program, not the emulator.
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("/proc/self/exe") : path;
}

} // namespace cpugauge
