/*
 * Turns two ConditionsSnapshots into Conditions. Frequency and boost come from the later reading
 * when it has them. Processor-time and tick counters become percentages over the interval. A
 * counter that went back, or a reading missing on either side, leaves that field empty. Doubts
 * then compares the fields with the kDoubt thresholds.
 */
#include "Conditions.h"

#include <algorithm>
#include <cmath>

namespace cpugauge {

namespace {

std::string percent(double value)
{
    // Rounded to a whole number: 24.6 gives "25 %".
    return std::to_string(std::lround(value)) + " %";
}

// Busy and total ticks between two readings over the chosen processors.
struct Usage {
    double busy = 0;
    double total = 0;
};

Usage usageOf(const CpuTimes &before, const CpuTimes &after)
{
    if (after.busy < before.busy || after.Total() < before.Total())
        return {}; // counters went back: not the same source
    return {static_cast<double>(after.busy - before.busy),
            static_cast<double>(after.Total() - before.Total())};
}

} // namespace

Conditions Conditions::Between(const ConditionsSnapshot &before, const ConditionsSnapshot &after,
                               std::optional<double> ticksPerSecond)
{
    Conditions conditions;
    conditions.cpuBefore = before.cpu;
    conditions.cpuAfter = after.cpu;
    conditions.frequency = after.frequency ? after.frequency : before.frequency;
    conditions.boost = after.boost ? after.boost : before.boost;

    const double wallMs = after.wallMs - before.wallMs;
    conditions.elapsedMs = wallMs;
    std::optional<double> ownMs;
    if (before.ownCpuMs && after.ownCpuMs)
        ownMs = std::max(0.0, *after.ownCpuMs - *before.ownCpuMs);
    if (ownMs && wallMs > 0)
        conditions.ownCpuPercent = std::min(100.0, *ownMs / wallMs * 100);

    if (before.stat && after.stat) {
        const ProcStat &first = *before.stat;
        const ProcStat &last = *after.stat;
        if (first.procsRunning && last.procsRunning)
            conditions.otherRunnable =
                std::max(0, std::max(*first.procsRunning, *last.procsRunning) - 1);

        const Usage all = usageOf(first.all, last.all);
        // Steal is a share of all ticks, so 5 steal ticks of 1000 give 5 %. A steal counter that
        // fell leaves the share empty.
        if (all.total > 0 && last.all.steal >= first.all.steal)
            conditions.stealPercent = (last.all.steal - first.all.steal) / all.total * 100;

        // The processors the measurement did not run on show the others' work alone; where it
        // moved, or the system would not say, subtract its own time from the whole machine's.
        Usage others;
        // The per-processor path needs the starting processor known, no move, at least one other
        // processor, and that processor present in the first reading.
        const bool stayed = before.cpu && !conditions.Migrated() && last.perCpu.size() > 1 &&
                            first.perCpu.contains(*before.cpu);
        if (stayed) {
            for (const auto &[cpu, times] : last.perCpu) {
                const auto previous = first.perCpu.find(cpu);
                // Processors missing from the first reading are left out.
                if (cpu == *before.cpu || previous == first.perCpu.end())
                    continue;
                const Usage usage = usageOf(previous->second, times);
                others.busy += usage.busy;
                others.total += usage.total;
            }
        } else if (ticksPerSecond && ownMs) {
            others = all;
            // With ticksPerSecond 100 and 500 ms of own time, 50 ticks are taken off the machine's
            // busy ticks, never below zero.
            others.busy = std::max(0.0, all.busy - *ownMs / 1000 * *ticksPerSecond);
        }
        if (others.total > 0)
            conditions.otherCpuPercent = std::min(100.0, others.busy / others.total * 100);
    }

    // The throttle count belongs to one processor, so a move between the readings leaves it empty.
    if (before.throttleCount && after.throttleCount && !conditions.Migrated() &&
        *after.throttleCount >= *before.throttleCount)
        conditions.throttleEvents = *after.throttleCount - *before.throttleCount;
    return conditions;
}

std::vector<std::string> Conditions::Doubts() const
{
    std::vector<std::string> doubts;
    // A run shorter than kDoubtMinElapsedMs gives no doubts at all.
    if (elapsedMs < kDoubtMinElapsedMs)
        return doubts;
    if (ownCpuPercent && *ownCpuPercent < kDoubtOwnCpuBelowPercent)
        doubts.push_back("it had the processor for only " + percent(*ownCpuPercent) +
                         " of its run time");
    if (otherCpuPercent && *otherCpuPercent >= kDoubtOtherCpuFromPercent)
        doubts.push_back("other programs kept the processors " + percent(*otherCpuPercent) +
                         " busy");
    if (stealPercent && *stealPercent >= kDoubtStealFromPercent)
        doubts.push_back("the hypervisor gave " + percent(*stealPercent) +
                         " of the processor time to other machines");
    if (throttleEvents && *throttleEvents > 0)
        doubts.push_back("the processor was slowed down for heat " +
                         std::to_string(*throttleEvents) + " times");
    return doubts;
}

} // namespace cpugauge
