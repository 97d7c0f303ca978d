#pragma once

#include "Hypervisor.h"
#include "KernelReader.h"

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
    std::optional<int> cpu;
    std::optional<ProcStat> stat;
    std::optional<CpuFrequency> frequency; // of cpu
    std::optional<bool> boost;
    std::optional<std::uint64_t> throttleCount; // of cpu
};

// The conditions a measurement ran under. Whatever the system did not tell stays empty: nothing
// is guessed.
struct Conditions {
    double elapsedMs = 0; // between the two readings
    std::optional<int> cpuBefore, cpuAfter;
    std::optional<CpuFrequency> frequency;
    std::optional<bool> boost;
    std::optional<HypervisorInfo> hypervisor;
    std::optional<int> otherRunnable; // the most other runnable tasks seen, before or after
    // Processor time used by other programs on the processors the measurement did not run on,
    // against those processors' time; all processors when it moved or the system would not say.
    std::optional<double> otherCpuPercent;
    std::optional<double> stealPercent; // the hypervisor's share for other machines
    // The measurement's own processor time against its run time: below 100 it had to wait.
    std::optional<double> ownCpuPercent;
    std::optional<std::uint64_t> throttleEvents; // heat throttling during the run

    bool Migrated() const { return cpuBefore && cpuAfter && *cpuBefore != *cpuAfter; }

    // The reasons the result is doubtful, each short enough for one line; none on a quiet machine,
    // and none for a run shorter than the kernel's accounting can judge.
    std::vector<std::string> Doubts() const;

    static Conditions Between(const ConditionsSnapshot &before, const ConditionsSnapshot &after,
                              std::optional<double> ticksPerSecond);
};

// Thresholds past which a condition makes a result doubtful.
inline constexpr double kDoubtMinElapsedMs = 10;
inline constexpr double kDoubtOwnCpuBelowPercent = 90;
inline constexpr double kDoubtOtherCpuFromPercent = 25;
inline constexpr double kDoubtStealFromPercent = 5;

} // namespace cpugauge
