#pragma once

#include "conditions/CgroupFiles.h"
#include "cores/ProcessorAllowance.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cpugauge {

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
    // This process's group in the hierarchy holding controller: a v1 one, or else the unified one.
    std::optional<CgroupPlace> groupOf(const std::string &controller) const;
    std::optional<std::vector<int>> readCpuset() const;
    ProcessorTopology readProcessor(int cpu, const std::optional<std::vector<int>> &performance,
                                    const std::optional<std::vector<int>> &efficiency) const;

    std::filesystem::path root_;
};

} // namespace cpugauge
