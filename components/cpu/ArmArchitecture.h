#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cpugauge {

// What the kernel tells a program about the ARM processor it runs on.
struct ArmProbe {
    std::uint64_t hwcap = 0;  // getauxval(AT_HWCAP) in an AArch64 program; 0 when not read
    std::uint64_t hwcap2 = 0; // getauxval(AT_HWCAP2)
    std::string_view cpuinfo; // /proc/cpuinfo; empty when unreadable
};

// The architecture's version, as far as the kernel shows it: 9 where it exposes SVE2 or SME (both
// only from ARMv9 on), else what /proc/cpuinfo's "CPU architecture" says, and at least 8 in an
// AArch64 program (AArch64 came with ARMv8); 0 when nothing tells.
int ArmArchitectureFrom(const ArmProbe &probe);

// "ARMv8" and the like; "ARM" for 0, when the version is not known.
std::string ArmArchitectureText(int version);

} // namespace cpugauge
