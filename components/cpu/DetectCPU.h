#pragma once

// Processor generation probing. Plain C-compatible code without library calls, so that it also
// builds into a freestanding harness.

namespace cpugauge {

// What the flag tests found, before it is turned into a generation.
struct CpuProbe {
    bool alignmentCheckToggles; // EFLAGS bit 18: absent on the 80386
    bool idToggles;             // EFLAGS bit 21: CPUID is available
    unsigned cpuidEax;          // CPUID leaf 1 EAX, valid only when idToggles
};

// 3 for an 80386, 4 for an 80486 or a later processor without CPUID, otherwise the base family
// from CPUID leaf 1 (bits 8 to 11; the extended family is not consulted).
constexpr int GenerationFrom(const CpuProbe &probe)
{
    if (!probe.alignmentCheckToggles)
        return 3;
    if (!probe.idToggles)
        return 4;
    return static_cast<int>((probe.cpuidEax >> 8) & 0x0F);
}

#if defined(__x86_64__) || defined(__i386__)
#define CPUGAUGE_HAS_CPU_PROBE 1
// Runs the flag tests and, where they allow, CPUID; leaves the flags as it found them.
CpuProbe ProbeCPU();
int DetectCPU();
#else
#define CPUGAUGE_HAS_CPU_PROBE 0
#endif

} // namespace cpugauge
