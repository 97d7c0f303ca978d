/*
 * Narrows the offer to the processors to measure, and finds one processor's description by its
 * number.
 */
#include "cores/ProcessorAllowance.h"

#include <algorithm>

namespace cpugauge {

std::vector<int> ProcessorAllowance::Usable() const
{
    std::vector<int> usable;
    const auto listed = [](const std::optional<std::vector<int>> &list, int cpu) {
        return !list || std::find(list->begin(), list->end(), cpu) != list->end();
    };
    // The affinity list is walked when there is one, else the online list, else nothing; an absent
    // online list filters nothing. Allowed {0,2,5} with online {0,1,2} gives {0,2}.
    for (const int cpu : allowed ? *allowed : online.value_or(std::vector<int>{}))
        if (listed(online, cpu))
            usable.push_back(cpu);
    return usable;
}

const ProcessorTopology *ProcessorAllowance::Processor(int cpu) const
{
    const auto found = std::find_if(processors.begin(), processors.end(),
                                    [cpu](const ProcessorTopology &p) { return p.cpu == cpu; });
    return found == processors.end() ? nullptr : &*found;
}

std::string CoreTypeName(CoreType type)
{
    return type == CoreType::Efficiency ? "efficiency" : "performance";
}

} // namespace cpugauge
