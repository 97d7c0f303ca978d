#pragma once

#include <cstdint>
#include <optional>

namespace cpugauge {

// A Windows job object's CPU rate control (JOBOBJECT_CPU_RATE_CONTROL_INFORMATION) as the system
// gives it: its flags, and the 32 bits that hold, by the flags, a rate in cycles per 10,000 of the
// whole machine's, a weight, or a minimum and a maximum rate (low and high 16 bits).
struct JobCpuRate {
    static constexpr std::uint32_t kEnable = 0x1;
    static constexpr std::uint32_t kWeightBased = 0x2;
    static constexpr std::uint32_t kHardCap = 0x4;
    static constexpr std::uint32_t kMinMaxRate = 0x10;

    std::uint32_t flags = 0;
    std::uint32_t value = 0;

    // How many of the machine's processors the job may use for long: a hard cap's rate, or a
    // maximum rate, of them all. Nothing where it sets no such bound: no control, a weight, or a
    // rate that gives way only while other programs want the processors.
    std::optional<double> CapProcessors(int processors) const;
};

} // namespace cpugauge
