#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cpugauge {

struct HypervisorInfo {
    bool present = false;
    std::optional<std::string> vendor; // e.g. "KVMKVMKVM", when the hypervisor names itself
};

// From CPUID: leaf 1's ECX bit 31 says a hypervisor is present, and leaf 0x40000000 names it in
// EBX, ECX and EDX.
HypervisorInfo HypervisorFrom(std::uint32_t leaf1Ecx, std::uint32_t ebx, std::uint32_t ecx,
                              std::uint32_t edx);

// Asks this processor; nullopt where there is no CPUID to ask.
std::optional<HypervisorInfo> ReadHypervisor();

} // namespace cpugauge
