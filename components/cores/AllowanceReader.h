#pragma once

#include "cores/ProcessorAllowance.h"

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

std::vector<MountEntry> ParseMountInfo(std::string_view text);
std::vector<CgroupEntry> ParseCgroups(std::string_view text);
// v2 cpu.max ("max 100000" or "50000 100000") as processors; nullopt without a limit.
std::optional<double> ParseCpuMax(std::string_view text);
// "Cpus_allowed_list:" of /proc/self/status.
std::optional<std::vector<int>> ParseAllowedList(std::string_view status);

// Reads what the machine offers from the kernel's files below root (the system's own by default,
// a folder of copies in tests). Nothing is guessed: a missing or malformed file leaves its item
// empty.
class AllowanceReader {
public:
    AllowanceReader();
    explicit AllowanceReader(std::filesystem::path root) : root_(std::move(root)) {}

    ProcessorAllowance Read() const;

private:
    std::optional<std::string> read(const std::filesystem::path &relative) const;
    struct Group {
        std::filesystem::path mount; // the hierarchy's mount point, below root
        std::filesystem::path path;  // this process's group below it
        bool v2 = false;
    };
    // This process's group in the hierarchy holding controller: a v1 one, or else the unified one.
    std::optional<Group> groupOf(const std::string &controller) const;
    std::optional<double> readQuota() const;
    std::optional<std::vector<int>> readCpuset() const;
    ProcessorTopology readProcessor(int cpu, const std::optional<std::vector<int>> &performance,
                                    const std::optional<std::vector<int>> &efficiency) const;

    std::filesystem::path root_;
};

} // namespace cpugauge
