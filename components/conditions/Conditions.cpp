/*
 * Turns two snapshots of a measurement's surroundings into percentages and counts that say how far
 * the run was disturbed, then merges several runs and words the doubts. Between takes deltas of
 * clocks, counters and kernel ticks; when enough ticks have passed it hands the per-processor
 * figures to judgeShares. Combined weighs each run's shares by its length, keeps the largest
 * counts and adds up throttle events. NoteKinds picks the conditions past their thresholds, and
 * Notes turns each kind into one sentence in the same order.
 */
#include "conditions/Conditions.h"

#include <algorithm>
#include <cmath>

namespace cpugauge {

namespace {

// Rounds to the nearest whole number, halves away from zero: 89.5 gives "90 %".
std::string percent(double value)
{
    return std::to_string(std::lround(value)) + " %";
}

// Busy and total ticks between two readings over the chosen processors.
struct Usage {
    double busy = 0;
    double total = 0;
};

Usage usageOf(const CpuTimes &before, const CpuTimes &after)
{
    // A zero Usage has total 0, which every caller treats as "no share".
    if (after.busy < before.busy || after.Total() < before.Total())
        return {}; // counters went back: not the same source
    return {static_cast<double>(after.busy - before.busy),
            static_cast<double>(after.Total() - before.Total())};
}

// The shares counted in the kernel's ticks: steal, other programs, the sibling threads.
void judgeShares(Conditions &conditions, const ProcStat &first, const ProcStat &last,
                 const Usage &all, const ConditionsSnapshot &before, std::optional<double> ownMs,
                 double childrenMs, std::optional<double> ticksPerSecond)
{
    // all.total is above zero here, because Between calls this only when there are at least
    // kMinTicksToJudge ticks per processor.
    if (last.all.steal >= first.all.steal)
        conditions.stealPercent = (last.all.steal - first.all.steal) / all.total * 100;

    // The program's own finished children (the speed host) ran somewhere too: they are not
    // other programs.
    const double childrenTicks = ticksPerSecond ? childrenMs / 1000 * *ticksPerSecond : 0;
    // Sums busy and total ticks over the processors the filter accepts and that appear in both
    // readings; a processor that shows up only in the later reading is skipped. The children's
    // ticks come off the busy sum, clamped at zero.
    const auto usageOfCpus = [&](const auto &included) {
        Usage usage;
        for (const auto &[cpu, times] : last.perCpu) {
            const auto previous = first.perCpu.find(cpu);
            if (!included(cpu) || previous == first.perCpu.end())
                continue;
            const Usage one = usageOf(previous->second, times);
            usage.busy += one.busy;
            usage.total += one.total;
        }
        // childrenTicks converts milliseconds to ticks: 250 ms at 100 ticks per second is 25
        // ticks.
        usage.busy = std::max(0.0, usage.busy - childrenTicks);
        return usage;
    };

    // The processors the measurement did not run on show the others' work alone; where it
    // moved, or the system would not say, subtract its own time from the whole machine's.
    Usage others;
    // Migrated is false when either processor is unknown, so a known starting processor with an
    // unknown end still counts as having stayed.
    const bool stayed = before.cpu && !conditions.Migrated() && last.perCpu.size() > 1 &&
                        first.perCpu.contains(*before.cpu);
    if (stayed) {
        // Example: the other processors were busy 300 of 1200 ticks, so otherCpuPercent is 25.
        others = usageOfCpus([&](int cpu) { return cpu != *before.cpu; });
        if (before.smtSiblings && !before.smtSiblings->empty()) {
            const auto &siblings = *before.smtSiblings;
            const Usage busy = usageOfCpus([&](int cpu) {
                return std::find(siblings.begin(), siblings.end(), cpu) != siblings.end();
            });
            // The siblings' busy ticks also lose the children's ticks before the share is taken.
            if (busy.total > 0)
                conditions.siblingBusyPercent = std::min(100.0, busy.busy / busy.total * 100);
        }
    } else if (ticksPerSecond && ownMs) {
        // Without ticksPerSecond or ownMs, others keeps total 0 and otherCpuPercent stays empty.
        others = all;
        // Example: 400 busy ticks machine-wide and 1500 ms of own time at 100 ticks per second
        // leaves 250 busy ticks for the others.
        others.busy = std::max(0.0, all.busy - *ownMs / 1000 * *ticksPerSecond);
    }
    if (others.total > 0)
        conditions.otherCpuPercent = std::min(100.0, others.busy / others.total * 100);
}

} // namespace

Conditions Conditions::Between(const ConditionsSnapshot &before, const ConditionsSnapshot &after,
                               std::optional<double> ticksPerSecond)
{
    Conditions conditions;
    conditions.cpuBefore = before.cpu;
    conditions.cpuAfter = after.cpu;
    // The later reading wins; the earlier one fills in only where the later is missing.
    conditions.frequency = after.frequency ? after.frequency : before.frequency;
    conditions.boost = after.boost ? after.boost : before.boost;

    const double wallMs = after.wallMs - before.wallMs;
    conditions.elapsedMs = wallMs;
    // Empty unless both readings are known. A counter that went back gives 0, not a negative time.
    const auto delta = [](const std::optional<double> &first, const std::optional<double> &last) {
        return first && last ? std::optional<double>(std::max(0.0, *last - *first)) : std::nullopt;
    };
    // Clamped so that clock skew between the readings cannot push a share outside 0..100. Example:
    // 45 ms of own time over 50 ms of wall time is 90.
    const auto share = [wallMs](double ms) { return std::clamp(ms / wallMs * 100, 0.0, 100.0); };
    const std::optional<double> ownMs = delta(before.ownCpuMs, after.ownCpuMs);
    const double childrenMs = delta(before.childrenCpuMs, after.childrenCpuMs).value_or(0);
    // Guards every share against division by a zero or negative wall time.
    if (wallMs > 0) {
        if (ownMs)
            conditions.ownCpuPercent = share(*ownMs);
        // The wait is in nanoseconds and the pressure in microseconds; each is turned into
        // milliseconds to match wallMs.
        if (before.schedStat && after.schedStat &&
            after.schedStat->waitNs >= before.schedStat->waitNs)
            conditions.runQueueWaitPercent =
                share((after.schedStat->waitNs - before.schedStat->waitNs) / 1e6);
        if (before.pressureTotalUs && after.pressureTotalUs &&
            *after.pressureTotalUs >= *before.pressureTotalUs)
            conditions.pressurePercent =
                share((*after.pressureTotalUs - *before.pressureTotalUs) / 1e3);
    }

    // Skipped after a migration because the two frequencies would belong to different cores.
    // Example: 3000 MHz before and 2400 after is a fall of 20; a rising clock gives 0.
    if (!conditions.Migrated() && before.frequency && after.frequency &&
        before.frequency->currentMHz && after.frequency->currentMHz &&
        *before.frequency->currentMHz > 0)
        conditions.clockFallPercent =
            std::max(0.0, (*before.frequency->currentMHz - *after.frequency->currentMHz) /
                              *before.frequency->currentMHz * 100);

    if (before.stat && after.stat) {
        const ProcStat &first = *before.stat;
        const ProcStat &last = *after.stat;
        if (first.procsRunning && last.procsRunning) {
            // One runnable task is taken off each count for the measurement itself. Example: 3
            // before and 5 after gives otherRunnable 4 and otherRunnableThroughout 2.
            conditions.otherRunnable =
                std::max(0, std::max(*first.procsRunning, *last.procsRunning) - 1);
            conditions.otherRunnableThroughout =
                std::max(0, std::min(*first.procsRunning, *last.procsRunning) - 1);
        }

        // A run of a tick or two reads another processor as 0, 50 or 100 % busy: no share at all
        // is better than that.
        const Usage all = usageOf(first.all, last.all);
        // Taking at least 1 avoids dividing by zero when there are no per-processor lines.
        // Example: 36 ticks over 4 processors is 9, below 10, so no share is judged.
        const double processors = static_cast<double>(std::max<std::size_t>(1, last.perCpu.size()));
        if (all.total / processors >= kMinTicksToJudge)
            judgeShares(conditions, first, last, all, before, ownMs, childrenMs, ticksPerSecond);
    }

    // Counted only while on one processor and with a counter that did not go back.
    if (before.throttleCount && after.throttleCount && !conditions.Migrated() &&
        *after.throttleCount >= *before.throttleCount)
        conditions.throttleEvents = *after.throttleCount - *before.throttleCount;
    return conditions;
}

// The processors are taken from the ends of the series: the first run's starting processor and the
// last run's final one. Frequency, boost and hypervisor are taken from the last run.
Conditions Conditions::Combined(const std::vector<Conditions> &runs)
{
    Conditions combined;
    if (runs.empty())
        return combined;
    const Conditions &first = runs.front();
    const Conditions &last = runs.back();
    combined.cpuBefore = first.cpuBefore;
    combined.cpuAfter = last.cpuAfter;
    combined.frequency = last.frequency;
    combined.boost = last.boost;
    combined.hypervisor = last.hypervisor;

    // A share over the whole series: each run's share weighed by its length, over the runs that
    // have one.
    const auto weighed = [&](std::optional<double> Conditions::*member) {
        double sum = 0, weight = 0;
        for (const Conditions &run : runs) {
            if (run.*member) {
                sum += *(run.*member) * run.elapsedMs;
                weight += run.elapsedMs;
            }
        }
        return weight > 0 ? std::optional<double>(sum / weight) : std::nullopt;
    };
    combined.otherCpuPercent = weighed(&Conditions::otherCpuPercent);
    combined.stealPercent = weighed(&Conditions::stealPercent);
    combined.ownCpuPercent = weighed(&Conditions::ownCpuPercent);
    combined.runQueueWaitPercent = weighed(&Conditions::runQueueWaitPercent);
    combined.pressurePercent = weighed(&Conditions::pressurePercent);
    combined.siblingBusyPercent = weighed(&Conditions::siblingBusyPercent);
    for (const Conditions &run : runs) {
        combined.elapsedMs += run.elapsedMs;
        // Task counts keep the largest value any run saw; they stay empty only if no run had one.
        const auto most = [&](std::optional<int> Conditions::*member) {
            if (run.*member)
                combined.*member = std::max((combined.*member).value_or(0), *(run.*member));
        };
        most(&Conditions::otherRunnable);
        most(&Conditions::otherRunnableThroughout);
        most(&Conditions::ownRunnableBeside);
        // The largest clock fall of any run is kept, and throttle events are added across runs.
        if (run.clockFallPercent)
            combined.clockFallPercent =
                std::max(combined.clockFallPercent.value_or(0), *run.clockFallPercent);
        if (run.throttleEvents)
            combined.throttleEvents = combined.throttleEvents.value_or(0) + *run.throttleEvents;
    }
    return combined;
}

std::optional<double> Conditions::OwnShare() const
{
    // The thread's own wait stands in where the process's processor time is not kept.
    if (ownCpuPercent)
        return ownCpuPercent;
    // Example: a 15 % run-queue wait gives an own share of 85.
    if (runQueueWaitPercent)
        return 100 - *runQueueWaitPercent;
    return std::nullopt;
}

int Conditions::OtherPrograms() const
{
    // An empty ownRunnableBeside means other programs are not judged for this figure, so the
    // result is 0. Example: 3 runnable throughout with 2 of its own gives 1.
    if (!otherRunnableThroughout || !ownRunnableBeside)
        return 0;
    return std::max(0, *otherRunnableThroughout - *ownRunnableBeside);
}

std::vector<Note> Conditions::NoteKinds() const
{
    std::vector<Note> kinds;
    // A run that is untimed or shorter than kNoteMinElapsedMs gets no kinds at all. The order of
    // the pushes below is the order in which Notes prints its sentences.
    if (!timed || elapsedMs < kNoteMinElapsedMs)
        return kinds;
    if (const auto share = OwnShare(); share && *share < kNoteOwnCpuBelowPercent)
        kinds.push_back(Note::OwnShare);
    if (stealPercent && *stealPercent >= kNoteStealFromPercent)
        kinds.push_back(Note::Steal);
    if (siblingBusyPercent && *siblingBusyPercent >= kNoteSiblingBusyFromPercent)
        kinds.push_back(Note::Sibling);
    if (clockFallPercent && *clockFallPercent >= kNoteClockFallFromPercent)
        kinds.push_back(Note::ClockFall);
    if (throttleEvents && *throttleEvents > 0)
        kinds.push_back(Note::Throttle);
    if (OtherPrograms() > 0)
        kinds.push_back(Note::OtherProgram);
    return kinds;
}

std::vector<std::string> Conditions::Notes() const
{
    std::vector<std::string> doubts;
    // Each value dereferenced below is present, because NoteKinds adds a kind only when its value
    // is known and past its threshold.
    for (const Note kind : NoteKinds()) {
        switch (kind) {
        case Note::OwnShare:
            doubts.push_back("it had the processor for only " + percent(*OwnShare()) +
                             " of its run time");
            break;
        case Note::Steal:
            doubts.push_back("the hypervisor gave " + percent(*stealPercent) +
                             " of the processor time to other machines");
            break;
        case Note::Sibling:
            doubts.push_back("the other thread of its core was " + percent(*siblingBusyPercent) +
                             " busy");
            break;
        case Note::ClockFall:
            doubts.push_back("the processor's clock fell by " + percent(*clockFallPercent) +
                             " during the run");
            break;
        case Note::Throttle:
            doubts.push_back("the processor was slowed down for heat " +
                             std::to_string(*throttleEvents) + " times");
            break;
        case Note::OtherProgram:
            // Exactly one program gets its own singular sentence; more give the count.
            doubts.push_back(OtherPrograms() == 1
                                 ? "another program was running on another processor"
                                 : std::to_string(OtherPrograms()) +
                                       " other programs were running beside it");
            break;
        }
    }
    return doubts;
}

} // namespace cpugauge
