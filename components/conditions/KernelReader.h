#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cpugauge {

// Processor time from /proc/stat, in the kernel's clock ticks.
struct CpuTimes {
    std::uint64_t busy = 0;  // user, nice, system, irq, softirq
    std::uint64_t idle = 0;  // idle and iowait
    std::uint64_t steal = 0; // taken by the hypervisor for other machines

    std::uint64_t Total() const { return busy + idle + steal; }
};

struct ProcStat {
    CpuTimes all;
    std::map<int, CpuTimes> perCpu;
    std::optional<int> procsRunning; // runnable tasks, the reader included
};

struct CpuFrequency {
    std::optional<std::string> governor;
    std::optional<double> currentMHz, minMHz, maxMHz;
};

// The calling thread's scheduler times, in nanoseconds: on a processor, and waiting on a run
// queue for one.
struct SchedStat {
    std::uint64_t runNs = 0;
    std::uint64_t waitNs = 0;
};

// Parses /proc/stat; nullopt when its "cpu" line is missing or malformed.
std::optional<ProcStat> ParseProcStat(std::string_view text);
// Parses a schedstat file ("run wait timeslices").
std::optional<SchedStat> ParseSchedStat(std::string_view text);
// The "some" total of /proc/pressure/cpu: microseconds in which some task waited for a processor.
std::optional<std::uint64_t> ParsePressureTotal(std::string_view text);
// Parses a processor list such as "0-3,8".
std::optional<std::vector<int>> ParseCpuList(std::string_view text);

// The whole of the kernel's file relative below root; nullopt when root is empty or the file cannot
// be read.
std::optional<std::string> ReadKernelFile(const std::filesystem::path &root,
                                          const std::filesystem::path &relative);

// Reads what the Linux kernel tells about the processor, from files below root (the system's own
// by default, a folder of copies in tests; an empty root reads nothing). A missing or malformed
// source reads as nullopt.
class KernelReader {
public:
    KernelReader();
    explicit KernelReader(std::filesystem::path root) : root_(std::move(root)) {}

    std::optional<ProcStat> ReadProcStat() const;
    std::optional<CpuFrequency> ReadFrequency(int cpu) const;
    // Whether the processor may clock above its base frequency (boost or turbo).
    std::optional<bool> ReadBoost() const;
    // Heat throttling events of the core and its package so far.
    std::optional<std::uint64_t> ReadThrottleCount(int cpu) const;
    // The calling thread's scheduler times, to the nanosecond.
    std::optional<SchedStat> ReadSchedStat() const;
    // The machine's processor pressure total, to the microsecond.
    std::optional<std::uint64_t> ReadPressureTotal() const;
    // The other hardware threads of cpu's core; empty without simultaneous multithreading.
    std::optional<std::vector<int>> ReadSmtSiblings(int cpu) const;

    const std::filesystem::path &Root() const { return root_; }

private:
    std::optional<std::string> read(const std::filesystem::path &relative) const;
    std::optional<std::uint64_t> readNumber(const std::filesystem::path &relative) const;
    std::filesystem::path cpuDir(int cpu) const;

    std::filesystem::path root_;
};

} // namespace cpugauge
