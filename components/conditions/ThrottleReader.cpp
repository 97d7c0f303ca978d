/*
 * Reads processor throttling and quota limits of the cgroup the calling thread is in. place
 * locates the group through FindCgroup from the cgroup file and mountinfo. eachLevel walks from
 * that group up to the hierarchy's root. ReadThrottling adds up the cpu.stat counts over all
 * levels, and ReadQuota keeps the limit that allows the fewest processors. Each read looks up the
 * place again, so a thread moved between calls is followed.
 */
#include "conditions/ThrottleReader.h"

#include "conditions/KernelReader.h"
#include "conditions/ProcessInfo.h"

#include <charconv>

namespace cpugauge {

namespace {

// The value of "key value" lines such as cpu.stat's.
std::optional<std::uint64_t> statValue(std::string_view text, std::string_view key)
{
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // The key must be followed by a blank, so key "nr_throttled" skips "nr_throttled_x 1" and
        // takes 5 from "nr_throttled 5".
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ')
            continue;
        line.remove_prefix(key.size() + 1);
        std::uint64_t value = 0;
        const auto [last, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // A malformed value on the matching line gives nullopt without searching later lines.
        if (error != std::errc() || last != line.data() + line.size())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<CgroupThrottling> ParseCpuStat(std::string_view text)
{
    // nr_throttled is required; without it neither time is read.
    const auto periods = statValue(text, "nr_throttled");
    if (!periods)
        return std::nullopt;
    if (const auto us = statValue(text, "throttled_usec"))
        return CgroupThrottling{*periods, *us};
    // throttled_time is in nanoseconds: 2500000 becomes 2500 µs.
    if (const auto ns = statValue(text, "throttled_time"))
        return CgroupThrottling{*periods, *ns / 1000};
    return std::nullopt;
}

ThrottleReader::ThrottleReader() : root_(KernelFilesRoot()) {}

// The thread's own group where the kernel tells it: in v1 a thread may be moved alone.
std::optional<CgroupPlace> ThrottleReader::place() const
{
    auto cgroups = ReadKernelFile(root_, "proc/thread-self/cgroup");
    // Where the thread's own file cannot be read, the process's cgroup is used.
    if (!cgroups)
        cgroups = ReadKernelFile(root_, "proc/self/cgroup");
    const auto mountInfo = ReadKernelFile(root_, "proc/self/mountinfo");
    if (!cgroups || !mountInfo)
        return std::nullopt;
    return FindCgroup(*cgroups, *mountInfo, "cpu");
}

template <class Visit> void ThrottleReader::eachLevel(const CgroupPlace &place, Visit &&visit) const
{
    // A relative path a/b visits mount/a/b, mount/a and then mount itself, and stops once the
    // level is empty or is its own parent.
    for (std::filesystem::path level = place.path;; level = level.parent_path()) {
        visit(place.mount / level);
        if (level.empty() || level == level.parent_path())
            return;
    }
}

std::optional<CgroupThrottling> ThrottleReader::ReadThrottling() const
{
    const auto group = place();
    if (!group)
        return std::nullopt;
    std::optional<CgroupThrottling> sum;
    // Levels without a readable, well-formed cpu.stat are skipped; the sum is nullopt only when no
    // level has one.
    eachLevel(*group, [&](const std::filesystem::path &dir) {
        const auto text = ReadKernelFile(root_, dir / "cpu.stat");
        const auto level = text ? ParseCpuStat(*text) : std::nullopt;
        if (!level)
            return;
        if (!sum)
            sum.emplace();
        sum->throttledPeriods += level->throttledPeriods;
        sum->throttledUs += level->throttledUs;
    });
    return sum;
}

std::optional<CpuQuota> ThrottleReader::ReadQuota() const
{
    const auto group = place();
    if (!group)
        return std::nullopt;
    std::optional<CpuQuota> binding;
    eachLevel(*group, [&](const std::filesystem::path &dir) {
        std::optional<CpuQuota> limit;
        // Version 2 keeps the limit in cpu.max; version 1 needs both the quota and the period
        // file.
        if (group->v2) {
            if (const auto text = ReadKernelFile(root_, dir / "cpu.max"))
                limit = ParseCpuMax(*text);
        } else if (const auto quota = ReadKernelFile(root_, dir / "cpu.cfs_quota_us")) {
            if (const auto period = ReadKernelFile(root_, dir / "cpu.cfs_period_us"))
                limit = ParseCfsQuota(*quota, *period);
        }
        // The limit that allows the fewest processors, at any level, is the one that binds.
        if (limit && (!binding || limit->Processors() < binding->Processors()))
            binding = limit;
    });
    return binding;
}

} // namespace cpugauge
