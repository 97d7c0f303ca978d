#include "cores/AllowanceReader.h"

#include "conditions/KernelReader.h"
#include "conditions/ProcessInfo.h"
#include "cores/SystemAllowance.h"

#include <algorithm>
#include <charconv>

namespace cpugauge {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

template <class T> std::optional<T> toNumber(std::string_view text)
{
    text = trimmed(text);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        const auto end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        text.remove_prefix(end + 1);
    }
}

std::vector<std::string_view> lines(std::string_view text)
{
    auto all = split(text, '\n');
    if (!all.empty() && all.back().empty())
        all.pop_back();
    return all;
}

// Mount points escape blanks and backslashes as \040, \134 and so on.
std::string unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int code = 0;
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::from_chars(text.data() + i + 1, text.data() + i + 4, code, 8).ptr ==
                text.data() + i + 4) {
            out += static_cast<char>(code);
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The group's path below the mount's own root, or nullopt when the group lies outside it.
std::optional<std::filesystem::path> below(const MountEntry &mount, const std::string &group)
{
    const std::string root = mount.root == "/" ? "" : mount.root;
    if (group.compare(0, root.size(), root) != 0 ||
        (group.size() > root.size() && group[root.size()] != '/'))
        return std::nullopt;
    std::filesystem::path relative =
        std::filesystem::path(group.substr(root.size())).relative_path().lexically_normal();
    if (!relative.empty() && *relative.begin() == "..")
        return std::nullopt;
    return relative;
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> mounts;
    for (const std::string_view line : lines(text)) {
        const auto fields = split(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4 ||
            dash - fields.begin() < 6)
            continue;
        MountEntry mount{unescaped(fields[3]), unescaped(fields[4]), std::string(dash[1]), {}};
        for (const std::string_view option : split(dash[3], ','))
            mount.superOptions.emplace_back(option);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::vector<CgroupEntry> ParseCgroups(std::string_view text)
{
    std::vector<CgroupEntry> groups;
    for (const std::string_view line : lines(text)) {
        const auto first = line.find(':');
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        CgroupEntry entry;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        if (!controllers.empty())
            for (const std::string_view controller : split(controllers, ','))
                entry.controllers.emplace_back(controller);
        entry.path = std::string(line.substr(second + 1));
        if (entry.path.starts_with('/'))
            groups.push_back(std::move(entry));
    }
    return groups;
}

std::optional<double> ParseCpuMax(std::string_view text)
{
    const auto fields = split(trimmed(text), ' ');
    if (fields.size() != 2 || fields[0] == "max")
        return std::nullopt;
    const auto quota = toNumber<std::uint64_t>(fields[0]);
    const auto period = toNumber<std::uint64_t>(fields[1]);
    if (!quota || !period || *period == 0 || *quota == 0)
        return std::nullopt;
    return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::optional<std::vector<int>> ParseAllowedList(std::string_view status)
{
    constexpr std::string_view kKey = "Cpus_allowed_list:";
    for (std::string_view line : lines(status)) {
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

std::optional<AllowanceReader::Group> AllowanceReader::groupOf(const std::string &controller) const
{
    const auto cgroups = read("proc/self/cgroup");
    const auto mountInfo = read("proc/self/mountinfo");
    if (!cgroups || !mountInfo)
        return std::nullopt;
    const auto groups = ParseCgroups(*cgroups);
    const auto mounts = ParseMountInfo(*mountInfo);
    const auto has = [](const std::vector<std::string> &list, const std::string &item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    const auto found = [](const MountEntry &mount, const CgroupEntry &group,
                          bool v2) -> std::optional<Group> {
        const auto path = below(mount, group.path);
        if (!path)
            return std::nullopt;
        return Group{std::filesystem::path(mount.mountPoint).relative_path(), *path, v2};
    };
    // A controller lives in one hierarchy: a v1 one that names it, or else the unified one.
    for (const CgroupEntry &group : groups) {
        if (!has(group.controllers, controller))
            continue;
        for (const MountEntry &mount : mounts)
            if (mount.type == "cgroup" && has(mount.superOptions, controller))
                return found(mount, group, false);
    }
    for (const CgroupEntry &group : groups) {
        if (!group.controllers.empty())
            continue;
        for (const MountEntry &mount : mounts)
            if (mount.type == "cgroup2")
                return found(mount, group, true);
    }
    return std::nullopt;
}

// A group's quota holds for everything below it: the smallest on the way up is the one that binds.
std::optional<double> AllowanceReader::readQuota() const
{
    const auto group = groupOf("cpu");
    if (!group)
        return std::nullopt;
    std::optional<double> quota;
    for (std::filesystem::path level = group->path;; level = level.parent_path()) {
        const auto dir = group->mount / level;
        std::optional<double> limit;
        if (group->v2) {
            if (const auto text = read(dir / "cpu.max"))
                limit = ParseCpuMax(*text);
        } else if (const auto quotaUs = read(dir / "cpu.cfs_quota_us")) {
            const auto periodUs = read(dir / "cpu.cfs_period_us");
            const auto q = toNumber<long long>(*quotaUs);
            const auto p = periodUs ? toNumber<long long>(*periodUs) : std::nullopt;
            if (q && p && *q > 0 && *p > 0)
                limit = static_cast<double>(*q) / static_cast<double>(*p);
        }
        if (limit && (!quota || *limit < *quota))
            quota = limit;
        if (level.empty())
            return quota;
    }
}

std::optional<std::vector<int>> AllowanceReader::readCpuset() const
{
    const auto group = groupOf("cpuset");
    if (!group)
        return std::nullopt;
    const auto dir = group->mount / group->path;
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
    if (const auto text = read(topology / "thread_siblings_list")) {
        offer.smtSiblings = ParseCpuList(*text);
        if (offer.smtSiblings)
            std::erase(*offer.smtSiblings, cpu);
    }
    if (const auto text = read(topology / "physical_package_id"))
        offer.package = toNumber<int>(*text);
    const auto in = [cpu](const std::optional<std::vector<int>> &list) {
        return list && std::find(list->begin(), list->end(), cpu) != list->end();
    };
    if (in(performance))
        offer.coreType = CoreType::Performance;
    else if (in(efficiency))
        offer.coreType = CoreType::Efficiency;
    return offer;
}

ProcessorAllowance AllowanceReader::Read() const
{
    if (root_.empty())
        if (auto offer = SystemAllowance())
            return *offer;
    ProcessorAllowance offer;
    if (const auto text = read("sys/devices/system/cpu/online")) {
        offer.online = ParseCpuList(*text);
        if (offer.online && offer.online->empty())
            offer.online.reset();
    }
    if (const auto text = read("proc/self/status"))
        offer.allowed = ParseAllowedList(*text);
    offer.quotaProcessors = readQuota();
    offer.cpuset = readCpuset();

    const auto listAt = [this](const char *path) -> std::optional<std::vector<int>> {
        const auto text = read(path);
        return text ? ParseCpuList(*text) : std::nullopt;
    };
    const auto performance = listAt("sys/devices/cpu_core/cpus");
    const auto efficiency = listAt("sys/devices/cpu_atom/cpus");
    for (const int cpu : offer.Usable())
        offer.processors.push_back(readProcessor(cpu, performance, efficiency));
    return offer;
}

} // namespace cpugauge
