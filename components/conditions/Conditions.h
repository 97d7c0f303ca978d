#pragma once

#include "conditions/Hypervisor.h"
#include "conditions/KernelReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// What can skew a measurement, read at one moment (before or after it, never during).
struct ConditionsSnapshot {
    double wallMs = 0; // a steady clock
    // Processor time of this process and its finished children, where the system keeps it.
    std::optional<double> ownCpuMs;
    std::optional<double> childrenCpuMs; // of the finished children alone
    std::optional<SchedStat> schedStat;  // of the measuring thread
    std::optional<std::uint64_t> pressureTotalUs;
    std::optional<std::vector<int>> smtSiblings; // of cpu
    std::optional<int> cpu;
    std::optional<ProcStat> stat;
    std::optional<CpuFrequency> frequency; // of cpu
    std::optional<bool> boost;
    std::optional<std::uint64_t> throttleCount; // of cpu
};

// What can make a figure doubtful.
enum class Note { OwnShare, Steal, Sibling, ClockFall, Throttle, OtherProgram };

// The conditions a measurement ran under. Whatever the system did not tell stays empty: nothing
// is guessed.

struct Conditions {
    double elapsedMs = 0; // between the two readings
    // A read that nothing the machine does can change (the processor's generation) is never
    // judged, however long it took.
    bool timed = true;
    std::optional<int> cpuBefore, cpuAfter;
    std::optional<CpuFrequency> frequency;
    std::optional<bool> boost;
    std::optional<HypervisorInfo> hypervisor;
    std::optional<int> otherRunnable; // the most other runnable tasks seen, before or after
    // The fewest other runnable tasks seen, before and after: those that ran through the run.
    std::optional<int> otherRunnableThroughout;
    // Of those, how many are the measurement's own (the other workers of cores together), where
    // another program on another processor moves its figure; empty where it does not (the speed
    // index), so that other programs are not judged there.
    std::optional<int> ownRunnableBeside;
    // Processor time used by other programs on the processors the measurement did not run on,
    // against those processors' time; all processors when it moved or the system would not say.
    // Shares from the kernel's clock ticks are given only for runs long enough to count them.
    std::optional<double> otherCpuPercent;
    std::optional<double> stealPercent; // the hypervisor's share for other machines
    // The measurement's own processor time against its run time: below 100 it had to wait.
    std::optional<double> ownCpuPercent;
    // Time the measuring thread waited on a run queue for a processor, against its run time.
    std::optional<double> runQueueWaitPercent;
    // Time in which some task of the machine waited for a processor, against the run time.
    std::optional<double> pressurePercent;
    // How busy the other hardware threads of the measured core were, which share its units.
    std::optional<double> siblingBusyPercent;
    std::optional<double> clockFallPercent;      // how far the core's clock fell during the run
    std::optional<std::uint64_t> throttleEvents; // heat throttling during the run

    bool Migrated() const { return cpuBefore && cpuAfter && *cpuBefore != *cpuAfter; }

    // The reasons the result is doubtful, each short enough for one line: only what is known to
    // move the figure (losing its own processor, steal, throttling, a busy sibling thread, a
    // falling clock) and, for a figure measured alone, another program running through it on
    // another processor (a shared host core or clock); never the program's own tasks, never for
    // the speed index; none on a quiet machine, and none for a run shorter than the kernel's
    // accounting can judge.
    std::vector<std::string> Notes() const;
    // The same, as what each is about, so that a description need not say it twice.
    std::vector<Note> NoteKinds() const;
    // Other programs' tasks that ran through the run beside it, where they are judged.
    int OtherPrograms() const;
    // Its share of the processor: its own time, or else what its thread did not wait.
    std::optional<double> OwnShare() const;

    static Conditions Between(const ConditionsSnapshot &before, const ConditionsSnapshot &after,
                              std::optional<double> ticksPerSecond);
    // The conditions of a series of runs, each weighed by its length; empty for no runs.
    static Conditions Combined(const std::vector<Conditions> &runs);
};

// Thresholds past which a condition makes a result doubtful. Where a run's own time and wait are
// kept, they are kept to the microsecond: a sample of a few milliseconds can be judged, a reading
// of tens of microseconds (the generation) cannot.
inline constexpr double kNoteMinElapsedMs = 1;
inline constexpr double kNoteOwnCpuBelowPercent = 90;
inline constexpr double kNoteStealFromPercent = 5;
inline constexpr double kNoteSiblingBusyFromPercent = 25;
inline constexpr double kNoteClockFallFromPercent = 10;
// Shares counted in /proc/stat's ticks need this many ticks of each processor to mean anything.
inline constexpr double kMinTicksToJudge = 10;

} // namespace cpugauge
