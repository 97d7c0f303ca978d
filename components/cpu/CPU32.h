#pragma once

#include "base/Component.h"

#include <string>

namespace cpugauge {

// Names the generation of the processor it runs on. On x86: "80386", "80486", "Pentium" or "P"
// and the family number; on ARM the architecture's version ("ARMv8"); elsewhere the kind of
// machine the kernel names. Each processor family's probe lies in a file of its own
// (CPU32X86.cpp, CPU32Arm.cpp, CPU32Other.cpp).
class TCPU32 : public TComponent {
public:
    using TComponent::TComponent;

    // Probes the processor on every read.
    std::string GetCPU() const;
    // x86: the generation (3, 4, or the CPUID family); ARM: the architecture's version, 0 when
    // unknown; elsewhere 0.
    int Generation() const;
    // Read-only property: accepts a value and keeps nothing.
    void SetCPU(const std::string &) {}

    // What GetCPU shows for a Generation() of this build's processor family.
    static std::string Text(int generation);
    // The x86 names of a generation.
    static std::string GenerationText(int generation);
    // A processor neither x86 nor ARM: the kernel's name for the machine (uname's), as it is.
    static std::string MachineText(const std::string &machine);
};

} // namespace cpugauge
