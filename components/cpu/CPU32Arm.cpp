/*
 * Reads the ARM architecture's version from the auxiliary vector and /proc/cpuinfo, and names it.
 */
#include "cpu/CPU32.h"

#include "cpu/ArmArchitecture.h"

#include <fstream>
#include <sstream>
#include <sys/auxv.h>

#if !defined(__aarch64__) && !defined(__arm__)
#error "CPU32Arm.cpp is for ARM processors only"
#endif

namespace cpugauge {

int TCPU32::Generation() const
{
    ArmProbe probe;
#if defined(__aarch64__)
    // 32-bit ARM numbers these bits otherwise; there the kernel's cpuinfo alone tells.
    probe.hwcap = getauxval(AT_HWCAP);
    probe.hwcap2 = getauxval(AT_HWCAP2);
#endif
    std::ostringstream cpuinfo;
    // An unreadable cpuinfo leaves the text empty, so the hardware capability bits alone decide.
    if (std::ifstream file{"/proc/cpuinfo"})
        cpuinfo << file.rdbuf();
    const std::string text = cpuinfo.str();
    // probe only views text, which lives until the call has returned.
    probe.cpuinfo = text;
    return ArmArchitectureFrom(probe);
}

std::string TCPU32::Text(int generation)
{
    return ArmArchitectureText(generation);
}

} // namespace cpugauge
