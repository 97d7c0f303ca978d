#include "cores/SystemAllowance.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

namespace cpugauge {

namespace {

// The processors of this program's group (0) in mask, as numbers.
std::vector<int> processorsOf(KAFFINITY mask)
{
    std::vector<int> cpus;
    for (int cpu = 0; cpu < static_cast<int>(sizeof mask * 8); ++cpu)
        if (mask & (KAFFINITY(1) << cpu))
            cpus.push_back(cpu);
    return cpus;
}

} // namespace

std::optional<ProcessorAllowance> SystemAllowance()
{
    ProcessorAllowance offer;
    const DWORD active = GetActiveProcessorCount(0);
    if (active > 0) {
        offer.online.emplace();
        for (int cpu = 0; cpu < static_cast<int>(active); ++cpu)
            offer.online->push_back(cpu);
    }
    DWORD_PTR processMask = 0, systemMask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask)
        offer.allowed = processorsOf(processMask);

    std::map<int, ProcessorTopology> described;
    DWORD length = 0;
    GetLogicalProcessorInformationEx(RelationAll, nullptr, &length);
    std::vector<char> buffer(length);
    auto *first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *>(buffer.data());
    if (length > 0 && GetLogicalProcessorInformationEx(RelationAll, first, &length)) {
        std::vector<std::pair<std::vector<int>, BYTE>> cores; // threads and efficiency class
        int package = 0;
        for (DWORD at = 0; at < length;) {
            const auto *item =
                reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *>(&buffer[at]);
            const PROCESSOR_RELATIONSHIP &processor = item->Processor;
            if (item->Relationship == RelationProcessorCore && processor.GroupCount > 0 &&
                processor.GroupMask[0].Group == 0)
                // The byte after the flags is the efficiency class: higher is faster.
                cores.emplace_back(processorsOf(processor.GroupMask[0].Mask),
                                   processor.Reserved[0]);
            if (item->Relationship == RelationProcessorPackage) {
                for (WORD group = 0; group < processor.GroupCount; ++group)
                    if (processor.GroupMask[group].Group == 0)
                        for (const int cpu : processorsOf(processor.GroupMask[group].Mask))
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
    }
    for (const int cpu : offer.Usable()) {
        ProcessorTopology one = described[cpu];
        one.cpu = cpu;
        offer.processors.push_back(one);
    }
    return offer;
}

} // namespace cpugauge
