#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cpugauge {

// One line of /proc/self/mountinfo, as far as the cgroup readers need it.
struct MountEntry {
    std::string root;       // the folder of the file system mounted here
    std::string mountPoint; // with the kernel's octal escapes undone
    std::string type;
    std::vector<std::string> superOptions;
};

// One line of /proc/self/cgroup: "1:cpu,cpuacct:/path"; v2 has no controllers.
struct CgroupEntry {
    std::vector<std::string> controllers;
    std::string path;
};

// Where a process's group of one controller lies.
struct CgroupPlace {
    std::filesystem::path mount; // the hierarchy's mount point, relative
    std::filesystem::path path;  // the group below it, relative; empty for the hierarchy's root
    bool v2 = false;
};

// A CPU bandwidth limit: quota microseconds of processor time in every period.
struct CpuQuota {
    std::uint64_t quotaUs = 0;
    std::uint64_t periodUs = 0;

    double Processors() const
    {
        return static_cast<double>(quotaUs) / static_cast<double>(periodUs);
    }
};

std::vector<MountEntry> ParseMountInfo(std::string_view text);
std::vector<CgroupEntry> ParseCgroups(std::string_view text);
// v2 cpu.max ("max 100000" or "50000 100000"); nullopt without a limit.
std::optional<CpuQuota> ParseCpuMax(std::string_view text);
// v1 cpu.cfs_quota_us and cpu.cfs_period_us; nullopt without a limit (a quota of -1).
std::optional<CpuQuota> ParseCfsQuota(std::string_view quota, std::string_view period);

// The group holding controller, from /proc/self/cgroup and /proc/self/mountinfo: in a v1
// hierarchy that names it, or else in the unified one. nullopt where neither says, or where the
// group lies outside what is mounted.
std::optional<CgroupPlace> FindCgroup(std::string_view cgroups, std::string_view mountInfo,
                                      const std::string &controller);

} // namespace cpugauge
