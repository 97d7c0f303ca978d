#include "cores/SystemAllowance.h"

#include "cores/JobCpuRate.h"
#include "cores/ProcessorGroupsWin.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

namespace cpugauge {

namespace {

// The group this thread runs in, where the program started: the group its affinity mask is of.
int ownGroup()
{
    GROUP_AFFINITY affinity{};
    return GetThreadGroupAffinity(GetCurrentThread(), &affinity) ? affinity.Group : 0;
}

// The processors the job this program runs in holds it to, from its affinity in each group it is
// given, or else its affinity limit in this program's group; nothing outside a job or where the
// job says neither. Of a job within a job, the innermost: Windows tells no more.
std::optional<std::vector<int>> jobProcessors(const ProcessorGroups &groups)
{
    std::vector<GROUP_AFFINITY> affinities(GetActiveProcessorGroupCount());
    DWORD length = 0;
    if (!affinities.empty() &&
        QueryInformationJobObject(nullptr, JobObjectGroupInformationEx, affinities.data(),
                                  DWORD(affinities.size() * sizeof(GROUP_AFFINITY)), &length) &&
        length >= sizeof(GROUP_AFFINITY)) {
        std::vector<int> cpus;
        for (std::size_t i = 0; i < length / sizeof(GROUP_AFFINITY); ++i)
            for (const int cpu : groups.OfMask(affinities[i].Group, affinities[i].Mask))
                cpus.push_back(cpu);
        std::sort(cpus.begin(), cpus.end());
        return cpus;
    }
    JOBOBJECT_BASIC_LIMIT_INFORMATION limits{};
    if (QueryInformationJobObject(nullptr, JobObjectBasicLimitInformation, &limits, sizeof limits,
                                  nullptr) &&
        (limits.LimitFlags & JOB_OBJECT_LIMIT_AFFINITY))
        return groups.OfMask(ownGroup(), limits.Affinity);
    return std::nullopt;
}

// The processors this program's threads may run on: in its own group, those of its affinity; in
// every other group, where a thread is moved when asked, those its job allows, all where it has
// none.
std::optional<std::vector<int>> allowedProcessors(const ProcessorGroups &groups,
                                                  const std::optional<std::vector<int>> &job)
{
    DWORD_PTR processMask = 0, systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        return std::nullopt;
    const int own = ownGroup();
    std::vector<int> allowed;
    for (int group = 0; group < static_cast<int>(GetActiveProcessorGroupCount()); ++group) {
        // A process whose threads span groups has no one mask to give (0).
        const std::uint64_t mask = group == own && processMask ? processMask : ~std::uint64_t(0);
        for (const int cpu : groups.OfMask(group, mask))
            if (!job || std::find(job->begin(), job->end(), cpu) != job->end())
                allowed.push_back(cpu);
    }
    return allowed;
}

// The processors the job's CPU rate cap lets this program use for long.
std::optional<double> jobRateCap(const ProcessorGroups &groups)
{
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
    if (!QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate,
                                   nullptr))
        return std::nullopt;
    return JobCpuRate{rate.ControlFlags, rate.CpuRate}.CapProcessors(groups.Count());
}

// Each processor's core siblings, package and core type, from the system's description.
std::map<int, ProcessorTopology> topology(const ProcessorGroups &groups)
{
    std::map<int, ProcessorTopology> described;
    DWORD length = 0;
    GetLogicalProcessorInformationEx(RelationAll, nullptr, &length);
    std::vector<char> buffer(length);
    auto *first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *>(buffer.data());
    if (length == 0 || !GetLogicalProcessorInformationEx(RelationAll, first, &length))
        return described;
    std::vector<std::pair<std::vector<int>, BYTE>> cores; // threads and efficiency class
    int package = 0;
    for (DWORD at = 0; at < length;) {
        const auto *item =
            reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *>(&buffer[at]);
        const PROCESSOR_RELATIONSHIP &processor = item->Processor;
        // A core lies in one group.
        if (item->Relationship == RelationProcessorCore && processor.GroupCount > 0)
            // The byte after the flags is the efficiency class: higher is faster.
            cores.emplace_back(
                groups.OfMask(processor.GroupMask[0].Group, processor.GroupMask[0].Mask),
                processor.Reserved[0]);
        if (item->Relationship == RelationProcessorPackage) {
            for (WORD group = 0; group < processor.GroupCount; ++group)
                for (const int cpu : groups.OfMask(processor.GroupMask[group].Group,
                                                   processor.GroupMask[group].Mask))
                    described[cpu].package = package;
            ++package;
        }
        if (item->Size == 0)
            break;
        at += item->Size;
    }
    BYTE lowest = 255, highest = 0;
    for (const auto &core : cores) {
        lowest = std::min(lowest, core.second);
        highest = std::max(highest, core.second);
    }
    for (const auto &[threads, efficiencyClass] : cores)
        for (const int cpu : threads) {
            ProcessorTopology &one = described[cpu];
            one.smtSiblings = threads;
            std::erase(*one.smtSiblings, cpu);
            // Only a hybrid processor has classes that differ.
            if (lowest != highest)
                one.coreType =
                    efficiencyClass == lowest ? CoreType::Efficiency : CoreType::Performance;
        }
    return described;
}

} // namespace

// Every processor group, the processors numbered across them (ProcessorGroups.h).
std::optional<ProcessorAllowance> SystemAllowance()
{
    const ProcessorGroups groups = ActiveProcessorGroups();
    ProcessorAllowance offer;
    if (groups.Count() > 0)
        offer.online = groups.All();
    offer.cpuset = jobProcessors(groups);
    offer.allowed = allowedProcessors(groups, offer.cpuset);
    offer.quotaProcessors = jobRateCap(groups);
    offer.quotaSource = "the job's CPU rate cap";
    std::map<int, ProcessorTopology> described = topology(groups);
    for (const int cpu : offer.Usable()) {
        ProcessorTopology one = described[cpu];
        one.cpu = cpu;
        offer.processors.push_back(one);
    }
    return offer;
}

} // namespace cpugauge
