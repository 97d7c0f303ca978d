/*
 * Parses the text of /proc/self/mountinfo and /proc/self/cgroup into entries. FindCgroup then
 * matches a controller to a v1 hierarchy naming it, or else to the cgroup2 mount, and gives the
 * process's group as a path relative to that mount. The v1 and v2 CPU limit files parse into
 * CpuQuota. Every function takes text already read and reads no files itself.
 */
#include "conditions/CgroupFiles.h"
#include "conditions/TextFields.h"

#include <algorithm>
#include <charconv>

namespace cpugauge {

namespace {

using text::Lines;
using text::Split;
using text::Trimmed;

// Mount points escape blanks and backslashes as \040, \134 and so on.
std::string unescaped(std::string_view text)
{
    // A backslash counts as an escape only when three octal digits follow, so "\040" becomes a
    // blank; any other backslash is copied as it is.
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
    // A root of "/" becomes empty so that it prefixes every group; otherwise the root must end at
    // a '/' in the group, so root "/a" takes "/a" and "/a/b" but not "/ab".
    const std::string root = mount.root == "/" ? "" : mount.root;
    if (group.compare(0, root.size(), root) != 0 ||
        (group.size() > root.size() && group[root.size()] != '/'))
        return std::nullopt;
    std::filesystem::path relative =
        std::filesystem::path(group.substr(root.size())).relative_path().lexically_normal();
    // A normalised path that starts with ".." climbs above the mount's root.
    if (!relative.empty() && *relative.begin() == "..")
        return std::nullopt;
    return relative;
}

bool has(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::optional<CgroupPlace> placeOf(const MountEntry &mount, const CgroupEntry &group, bool v2)
{
    const auto path = below(mount, group.path);
    if (!path)
        return std::nullopt;
    // The mount point is made relative, leaving the caller to choose what to join it to.
    return CgroupPlace{std::filesystem::path(mount.mountPoint).relative_path(), *path, v2};
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> mounts;
    for (const std::string_view line : Lines(text)) {
        const auto fields = Split(line, ' ');
        // Optional fields run up to a lone "-", followed by type, source and super options; a line
        // needs six fields before the dash and three after it, with fields[3] the root and
        // fields[4] the mount point.
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4 ||
            dash - fields.begin() < 6)
            continue;
        MountEntry mount{unescaped(fields[3]), unescaped(fields[4]), std::string(dash[1]), {}};
        for (const std::string_view option : Split(dash[3], ','))
            mount.superOptions.emplace_back(option);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::vector<CgroupEntry> ParseCgroups(std::string_view text)
{
    std::vector<CgroupEntry> groups;
    for (const std::string_view line : Lines(text)) {
        // A line reads "hierarchy:controllers:path"; only the first two colons split it, so a path
        // holding ':' is kept whole, and lines with fewer colons are skipped.
        const auto first = line.find(':');
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        CgroupEntry entry;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        if (!controllers.empty())
            for (const std::string_view controller : Split(controllers, ','))
                entry.controllers.emplace_back(controller);
        entry.path = std::string(line.substr(second + 1));
        // Only absolute group paths are kept.
        if (entry.path.starts_with('/'))
            groups.push_back(std::move(entry));
    }
    return groups;
}

std::optional<CpuQuota> ParseCpuMax(std::string_view text)
{
    const auto fields = Split(Trimmed(text), ' ');
    // "max" means no limit; a zero quota or period also counts as none, which keeps Processors
    // from dividing by zero.
    if (fields.size() != 2 || fields[0] == "max")
        return std::nullopt;
    const auto quota = text::NumberOf<std::uint64_t>(fields[0]);
    const auto period = text::NumberOf<std::uint64_t>(fields[1]);
    if (!quota || !period || *period == 0 || *quota == 0)
        return std::nullopt;
    return CpuQuota{*quota, *period};
}

std::optional<CpuQuota> ParseCfsQuota(std::string_view quota, std::string_view period)
{
    const auto q = text::NumberOf<long long>(quota);
    const auto p = text::NumberOf<long long>(period);
    // The v1 quota is -1 without a limit, so any value of zero or less gives nullopt.
    if (!q || !p || *q <= 0 || *p <= 0)
        return std::nullopt;
    return CpuQuota{static_cast<std::uint64_t>(*q), static_cast<std::uint64_t>(*p)};
}

// A controller lives in one hierarchy: a v1 one that names it, or else the unified one.
std::optional<CgroupPlace> FindCgroup(std::string_view cgroups, std::string_view mountInfo,
                                      const std::string &controller)
{
    // First pass: a v1 group that lists the controller, paired with the first "cgroup" mount whose
    // super options name it; that mount decides, even when placeOf finds the group outside it.
    const auto groups = ParseCgroups(cgroups);
    const auto mounts = ParseMountInfo(mountInfo);
    for (const CgroupEntry &group : groups) {
        if (!has(group.controllers, controller))
            continue;
        for (const MountEntry &mount : mounts)
            if (mount.type == "cgroup" && has(mount.superOptions, controller))
                return placeOf(mount, group, false);
    }
    // Second pass: the v2 line has an empty controller list and is paired with the first "cgroup2"
    // mount.
    for (const CgroupEntry &group : groups) {
        if (!group.controllers.empty())
            continue;
        for (const MountEntry &mount : mounts)
            if (mount.type == "cgroup2")
                return placeOf(mount, group, true);
    }
    return std::nullopt;
}

} // namespace cpugauge
