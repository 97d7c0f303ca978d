#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cpugauge {

// The caches of one level and kind over the whole machine.
struct CacheDetails {
    int instances = 0; // how many there are: a cache shared by several processors counts once
    std::uint64_t totalBytes = 0;
    std::optional<std::uint64_t> bytesEach; // where all of them are of one size

    bool operator==(const CacheDetails &) const = default;
};

struct ClockRange {
    double lowMHz = 0, highMHz = 0; // over the processors

    bool operator==(const ClockRange &) const = default;
};

// The processor by name, as the system tells it. Whatever it does not tell stays empty: nothing
// is guessed and nothing reads 0.
struct ProcessorDetails {
    std::optional<std::string>
        vendor; // "GenuineIntel"; on ARM the implementer ("CPU implementer 0x41")
    std::optional<std::string> model; // the marketing name; on ARM the part ("CPU part 0xd0c")
    std::optional<int> packages, cores, threads;
    std::optional<CacheDetails> l1Data, l1Instruction, l2, l3;
    std::optional<double> maxMHz;         // the fastest any processor is made to run
    std::optional<ClockRange> currentMHz; // the clocks right now

    bool operator==(const ProcessorDetails &) const = default;
};

// From Linux's files below root ("/" for this machine, a folder of copies in tests):
// /proc/cpuinfo, and below /sys/devices/system/cpu the online processors' topology, caches and
// cpufreq.
ProcessorDetails ReadProcessorDetails(const std::filesystem::path &root);

// The name as people read it: without the runs of blanks processors pad it with.
std::string TidyProcessorName(std::string_view name);

// This machine's: from Linux's files (ProcessorDetailsPosix.cpp) or from what Windows says
// (ProcessorDetailsWin.cpp).
ProcessorDetails ReadProcessorDetails();

} // namespace cpugauge
