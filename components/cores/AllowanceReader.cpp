/*
 * Gathers which processors this process may run on by reading kernel text files below root_: the
 * online list, the affinity list in the process status, the cgroup CPU quota through
 * ThrottleReader, and the cpuset of the process's cgroup. Read puts these into one
 * ProcessorAllowance, and offer.Usable() picks the processors from them. Each of those processors
 * then gets its topology from sysfs: the other SMT threads of its core, its package, and whether a
 * hybrid core list names it as a performance or an efficiency core. With an empty root_,
 * SystemAllowance is asked first and wins whenever it gives an answer.
 */
#include "cores/AllowanceReader.h"

#include "conditions/KernelReader.h"
#include "conditions/ProcessInfo.h"
#include "conditions/TextFields.h"
#include "conditions/ThrottleReader.h"
#include "cores/SystemAllowance.h"

#include <algorithm>
#include <charconv>

namespace cpugauge {

namespace {

using text::Lines;
using text::Split;
using text::Trimmed;

} // namespace

// Only the first line that starts with the key counts. Tabs and blanks after the key are skipped,
// and the rest goes to ParseCpuList. An empty list is turned into nullopt, so callers never see an
// allowed set of zero processors. A status without the key also gives nullopt.
std::optional<std::vector<int>> ParseAllowedList(std::string_view status)
{
    constexpr std::string_view kKey = "Cpus_allowed_list:";
    for (std::string_view line : Lines(status)) {
        if (!line.starts_with(kKey))
            continue;
        line.remove_prefix(kKey.size());
        while (!line.empty() && (line.front() == '\t' || line.front() == ' '))
            line.remove_prefix(1);
        auto cpus = ParseCpuList(line);
        if (cpus && cpus->empty())
            return std::nullopt;
        return cpus;
    }
    return std::nullopt;
}

AllowanceReader::AllowanceReader() : root_(KernelFilesRoot()) {}

std::optional<std::string> AllowanceReader::read(const std::filesystem::path &relative) const
{
    return ReadKernelFile(root_, relative);
}

std::optional<CgroupPlace> AllowanceReader::groupOf(const std::string &controller) const
{
    // Both files are needed, because FindCgroup matches the controller's line in the cgroup file
    // against the mounts to find the hierarchy's mount point and this group's path. If either file
    // is missing, the result is nullopt.
    const auto cgroups = read("proc/self/cgroup");
    const auto mountInfo = read("proc/self/mountinfo");
    if (!cgroups || !mountInfo)
        return std::nullopt;
    return FindCgroup(*cgroups, *mountInfo, controller);
}

std::optional<std::vector<int>> AllowanceReader::readCpuset() const
{
    const auto group = groupOf("cpuset");
    if (!group)
        return std::nullopt;
    const auto dir = group->mount / group->path;
    // v2 has a single effective file. On v1 the effective list is tried before the configured one.
    // The first file that exists decides: if it is empty or does not parse, the result is nullopt
    // and the later name is not tried.
    const std::vector<const char *> names =
        group->v2 ? std::vector<const char *>{"cpuset.cpus.effective"}
                  : std::vector<const char *>{"cpuset.effective_cpus", "cpuset.cpus"};
    for (const char *name : names)
        if (const auto text = read(dir / name)) {
            auto cpus = ParseCpuList(*text);
            return cpus && !cpus->empty() ? cpus : std::nullopt;
        }
    return std::nullopt;
}

ProcessorTopology
AllowanceReader::readProcessor(int cpu, const std::optional<std::vector<int>> &performance,
                               const std::optional<std::vector<int>> &efficiency) const
{
    ProcessorTopology offer;
    offer.cpu = cpu;
    const std::filesystem::path topology = std::filesystem::path("sys/devices/system/cpu") /
                                           ("cpu" + std::to_string(cpu)) / "topology";
    // The processor itself is erased from its sibling list, so smtSiblings holds only the other
    // threads of the same core. An unreadable file leaves its item empty.
    if (const auto text = read(topology / "thread_siblings_list")) {
        offer.smtSiblings = ParseCpuList(*text);
        if (offer.smtSiblings)
            std::erase(*offer.smtSiblings, cpu);
    }
    if (const auto text = read(topology / "physical_package_id"))
        offer.package = text::NumberOf<int>(*text);
    const auto in = [cpu](const std::optional<std::vector<int>> &list) {
        return list && std::find(list->begin(), list->end(), cpu) != list->end();
    };
    // Performance is checked first, so a processor named in both lists counts as a performance
    // core. A processor in neither list keeps the default core type.
    if (in(performance))
        offer.coreType = CoreType::Performance;
    else if (in(efficiency))
        offer.coreType = CoreType::Efficiency;
    return offer;
}

ProcessorAllowance AllowanceReader::Read() const
{
    // This path is taken only with an empty root. When SystemAllowance gives nothing, the relative
    // paths below are read as usual.
    if (root_.empty())
        if (auto offer = SystemAllowance())
            return *offer;
    ProcessorAllowance offer;
    if (const auto text = read("sys/devices/system/cpu/online")) {
        offer.online = ParseCpuList(*text);
        // An empty online list means unknown, not "no processors". This is the same rule that
        // ParseAllowedList and readCpuset follow.
        if (offer.online && offer.online->empty())
            offer.online.reset();
    }
    if (const auto text = read("proc/self/status"))
        offer.allowed = ParseAllowedList(*text);
    // The quota is read with the same root, so a folder of copies serves both readers.
    // Processors() gives the quota as a count that can be fractional, for example 1.5.
    if (const auto quota = ThrottleReader(root_).ReadQuota())
        offer.quotaProcessors = quota->Processors();
    offer.cpuset = readCpuset();

    const auto listAt = [this](const char *path) -> std::optional<std::vector<int>> {
        const auto text = read(path);
        return text ? ParseCpuList(*text) : std::nullopt;
    };
    // Each hybrid list is optional. Where one is absent, no processor is given that core type.
    const auto performance = listAt("sys/devices/cpu_core/cpus");
    const auto efficiency = listAt("sys/devices/cpu_atom/cpus");
    // processors gets one topology per usable processor, in the order Usable returns them.
    for (const int cpu : offer.Usable())
        offer.processors.push_back(readProcessor(cpu, performance, efficiency));
    return offer;
}

} // namespace cpugauge
