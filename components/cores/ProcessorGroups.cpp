/*
 * Maps between the program's flat processor numbers and Windows' group-and-index places, using
 * only each group's active count; numbers start at zero and run group after group.
 */
#include "cores/ProcessorGroups.h"

#include <numeric>

namespace cpugauge {

int ProcessorGroups::Count() const
{
    return std::accumulate(active_.begin(), active_.end(), 0);
}

std::vector<int> ProcessorGroups::All() const
{
    std::vector<int> cpus(static_cast<std::size_t>(Count()));
    std::iota(cpus.begin(), cpus.end(), 0);
    return cpus;
}

int ProcessorGroups::first(int group) const
{
    return std::accumulate(active_.begin(), active_.begin() + group, 0);
}

std::optional<ProcessorGroups::Place> ProcessorGroups::Locate(int cpu) const
{
    if (cpu < 0)
        return std::nullopt;
    for (int group = 0; group < static_cast<int>(active_.size()); ++group) {
        // With groups of 64 and 32, processor 70 passes the first group and lands at group 1,
        // index 6.
        if (cpu < active_[group])
            return Place{group, cpu};
        cpu -= active_[group];
    }
    return std::nullopt;
}

std::vector<int> ProcessorGroups::OfMask(int group, std::uint64_t mask) const
{
    std::vector<int> cpus;
    if (group < 0 || group >= static_cast<int>(active_.size()))
        return cpus;
    // Bits past the group's active count, or past 64, are ignored; a group that does not exist
    // gives nothing.
    for (int index = 0; index < active_[group] && index < 64; ++index)
        if (mask & (std::uint64_t(1) << index))
            cpus.push_back(first(group) + index);
    return cpus;
}

} // namespace cpugauge
