#pragma once

#include "base/Component.h"

#include <string>

namespace cpugauge {

// Names the generation of the processor it runs on: "80386", "80486", "Pentium" or "P" and the
// family number.
class TCPU32 : public TComponent {
public:
    using TComponent::TComponent;

    // Probes the processor on every read. Both throw Exception on a processor without the probe.
    std::string GetCPU() const;
    int Generation() const;
    // Read-only property: accepts a value and keeps nothing.
    void SetCPU(const std::string &) {}

    static std::string GenerationText(int generation);
};

} // namespace cpugauge
