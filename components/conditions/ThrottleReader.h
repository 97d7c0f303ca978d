#pragma once

#include "conditions/CgroupFiles.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace cpugauge {

// How often and for how long a cgroup's CPU quota has stopped it so far.
struct CgroupThrottling {
    std::uint64_t throttledPeriods = 0; // nr_throttled
    std::uint64_t throttledUs = 0;
};

// cpu.stat of either version: nr_throttled with throttled_time (v1, nanoseconds) or
// throttled_usec (v2); nullopt where a group keeps no such counters (v2 without the cpu
// controller).
std::optional<CgroupThrottling> ParseCpuStat(std::string_view text);

// Reads the CPU quota of the calling thread's cgroup and how often it throttled, from the kernel's
// files below root (the system's own by default, a folder of copies in tests; an empty root reads
// nothing). A group's quota holds for everything below it, so every group on the way up counts.
class ThrottleReader {
public:
    ThrottleReader();
    explicit ThrottleReader(std::filesystem::path root) : root_(std::move(root)) {}

    // The counters of the group and of the groups above it, summed; nullopt where none keeps them.
    std::optional<CgroupThrottling> ReadThrottling() const;
    // The quota that binds: the smallest share of a processor on the way up; nullopt without one.
    std::optional<CpuQuota> ReadQuota() const;

private:
    std::optional<CgroupPlace> place() const;
    template <class Visit> void eachLevel(const CgroupPlace &place, Visit &&visit) const;

    std::filesystem::path root_;
};

} // namespace cpugauge
