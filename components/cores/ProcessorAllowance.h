#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

enum class CoreType { Performance, Efficiency };

// One processor as the system describes it; what it does not say stays empty.
struct ProcessorTopology {
    int cpu = 0;
    std::optional<std::vector<int>> smtSiblings; // the other hardware threads of its core
    std::optional<int> package;
    std::optional<CoreType> coreType; // on hybrid processors only
};

// What the machine offers the program, each item read where the system exposes it.
struct ProcessorAllowance {
    std::optional<std::vector<int>> online;
    std::optional<std::vector<int>> allowed; // by the program's affinity
    // The cgroup's CPU quota, or on Windows the job object's CPU rate cap, in processors, and
    // whose it is, as the report names it.
    std::optional<double> quotaProcessors;
    std::string quotaSource = "the cgroup's quota";
    std::optional<std::vector<int>> cpuset;    // the cgroup's processors, or the job object's
    std::vector<ProcessorTopology> processors; // the ones the program may use, in order

    // The processors to measure: those allowed and online, as far as the system says.
    std::vector<int> Usable() const;
    const ProcessorTopology *Processor(int cpu) const;
};

std::string CoreTypeName(CoreType type);

} // namespace cpugauge
