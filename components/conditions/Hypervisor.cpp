/*
 * Finds out whether the processor reports running under a hypervisor and, if so, the hypervisor's
 * vendor name. HypervisorFrom decodes the register values, and ReadHypervisor fetches them with
 * CPUID on x86; on any other processor it reports nothing.
 */
#include "conditions/Hypervisor.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace cpugauge {

HypervisorInfo HypervisorFrom(std::uint32_t leaf1Ecx, std::uint32_t ebx, std::uint32_t ecx,
                              std::uint32_t edx)
{
    HypervisorInfo info;
    // Bit 31 of ECX from CPUID leaf 1 is the hypervisor-present bit.
    info.present = (leaf1Ecx >> 31) & 1;
    if (!info.present)
        return info;
    // Twelve bytes from ebx, ecx and edx in that order, plus a zero terminator. The string stops
    // at the first zero byte, so shorter names are cut there.
    char name[13] = {};
    std::memcpy(name, &ebx, 4);
    std::memcpy(name + 4, &ecx, 4);
    std::memcpy(name + 8, &edx, 4);
    std::string vendor(name);
    for (const char c : vendor) {
        if (c < 0x20 || c > 0x7e)
            return info; // not a name
    }
    // Trailing blanks are trimmed; a name made only of blanks leaves no vendor.
    while (!vendor.empty() && vendor.back() == ' ')
        vendor.pop_back();
    if (!vendor.empty())
        info.vendor = vendor;
    return info;
}

std::optional<HypervisorInfo> ReadHypervisor()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return std::nullopt;
    const unsigned leaf1Ecx = ecx;
    if (!((leaf1Ecx >> 31) & 1))
        return HypervisorFrom(leaf1Ecx, 0, 0, 0);
    // The hypervisor's leaves lie outside the range the processor's maximum leaf covers.
    __cpuid(0x40000000, eax, ebx, ecx, edx);
    return HypervisorFrom(leaf1Ecx, ebx, ecx, edx);
#else
    return std::nullopt;
#endif
}

} // namespace cpugauge
