/*
 * Checks ReadProcessorDetails against kernel file trees written into a temporary folder, and once
 * against this machine. Each row writes its KernelFiles under the test's folder and expects
 * exactly its ProcessorDetails back. The rows start from the helpers' x86 or Arm trees and change
 * or drop files to show what leaves a value unknown. The printing overloads let googletest show a
 * mismatch field by field, with "none" for each unknown value.
 */
#include "cpu/ProcessorDetails.h"

#include "ProcessorTrees.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

namespace cpugauge {

// Internal to this test, and found where the printer asks for them.
static std::ostream &operator<<(std::ostream &out, const ClockRange &clock)
{
    return out << clock.lowMHz << " to " << clock.highMHz << " MHz";
}

template <class T>
static void printOptional(std::ostream &out, const char *name, const std::optional<T> &value)
{
    out << ' ' << name << '=';
    if (value)
        out << *value;
    else
        out << "none";
}

static std::ostream &operator<<(std::ostream &out, const CacheDetails &cache)
{
    out << cache.instances << " of " << cache.totalBytes << " bytes in all";
    printOptional(out, "each", cache.bytesEach);
    return out;
}

// googletest finds this by argument-dependent lookup in ProcessorDetails' namespace and prints a
// failing value with it.
void PrintTo(const ProcessorDetails &details, std::ostream *out)
{
    printOptional(*out, "vendor", details.vendor);
    printOptional(*out, "model", details.model);
    printOptional(*out, "packages", details.packages);
    printOptional(*out, "cores", details.cores);
    printOptional(*out, "threads", details.threads);
    printOptional(*out, "l1d", details.l1Data);
    printOptional(*out, "l1i", details.l1Instruction);
    printOptional(*out, "l2", details.l2);
    printOptional(*out, "l3", details.l3);
    printOptional(*out, "max", details.maxMHz);
    printOptional(*out, "now", details.currentMHz);
}

namespace {

using test::KernelFiles;

constexpr std::uint64_t kKiB = 1024;

// Copies files, drops every path that starts with removedPrefix, then writes each change over or
// beside the rest; the empty default drops nothing.
KernelFiles changed(KernelFiles files, const KernelFiles &changes, const char *removedPrefix = "")
{
    if (*removedPrefix)
        std::erase_if(files,
                      [&](const auto &file) { return file.first.starts_with(removedPrefix); });
    for (const auto &[path, text] : changes)
        files[path] = text;
    return files;
}

// The full x86 reading. CacheDetails is instances, total and size of each, so two 32 KiB L1 copies
// total 64 KiB and the one L3 is 3 MiB.
ProcessorDetails x86Details()
{
    ProcessorDetails details;
    details.vendor = "GenuineIntel";
    details.model = "Intel(R) Core(TM) i5-7200U CPU @ 2.50GHz";
    details.packages = 1;
    details.cores = 2;
    details.threads = 4;
    details.l1Data = details.l1Instruction = CacheDetails{2, 64 * kKiB, 32 * kKiB};
    details.l2 = CacheDetails{2, 512 * kKiB, 256 * kKiB};
    details.l3 = CacheDetails{1, 3072 * kKiB, 3072 * kKiB};
    details.maxMHz = 3100;
    details.currentMHz = ClockRange{800, 3100};
    return details;
}

struct DetailsCase {
    const char *name;
    KernelFiles files;
    ProcessorDetails expected;
};

const DetailsCase kDetailsCases[] = {
    {"X86WithCachesAndCpufreq", test::X86KernelFiles(), x86Details()},
    {"NothingExposed", {}, {}},
    {"ArmWithoutModelNameCachesOrClock", test::ArmKernelFiles(),
     [] {
         ProcessorDetails details;
         details.vendor = "CPU implementer 0x41";
         details.model = "CPU part 0xd08";
         details.packages = 1;
         details.cores = 4;
         details.threads = 4;
         return details;
     }()},
    // The second core offline: its threads, caches and clocks are not the machine's now.
    {"OfflineProcessorsLeftOut",
     changed(test::X86KernelFiles(), {{"sys/devices/system/cpu/online", "0-1\n"}}),
     [] {
         ProcessorDetails details = x86Details();
         details.cores = 1;
         details.threads = 2;
         details.l1Data = details.l1Instruction = CacheDetails{1, 32 * kKiB, 32 * kKiB};
         details.l2 = CacheDetails{1, 256 * kKiB, 256 * kKiB};
         // With processors 2 and 3 offline, one core remains with one copy of each per-core cache,
         // and the current clocks span only processors 0 and 1.
         details.currentMHz = ClockRange{800, 2500};
         return details;
     }()},
    // A virtual machine: no cpufreq, so the clock now is the one /proc/cpuinfo gives.
    {"ClockFromCpuinfoWithoutCpufreq",
     [] {
         KernelFiles files = test::X86KernelFiles();
         std::erase_if(files, [](const auto &file) {
             return file.first.find("/cpufreq/") != std::string::npos;
         });
         return files;
     }(),
     [] {
         ProcessorDetails details = x86Details();
         details.maxMHz.reset();
         // A single reading, so the low and high ends of the range are equal.
         details.currentMHz = ClockRange{2712.345, 2712.345};
         return details;
     }()},
    // Zeros and garbage say nothing, one bad copy of a shared cache's size leaves it to the others,
    // and a processor without its package leaves the packages and cores unknown.
    {"ZerosAndGarbageAreNotKnown",
     changed(test::X86KernelFiles(),
             {{"sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "0\n"},
              {"sys/devices/system/cpu/cpu1/cpufreq/cpuinfo_max_freq", "fast\n"},
              {"sys/devices/system/cpu/cpu2/cpufreq/cpuinfo_max_freq", "0\n"},
              {"sys/devices/system/cpu/cpu3/cpufreq/cpuinfo_max_freq", "0\n"},
              {"sys/devices/system/cpu/cpu0/cache/index0/size", "0K\n"},
              {"sys/devices/system/cpu/cpu1/cache/index0/size", "0K\n"},
              {"sys/devices/system/cpu/cpu2/cache/index0/size", "0\n"},
              {"sys/devices/system/cpu/cpu3/cache/index0/size", "0K\n"},
              {"sys/devices/system/cpu/cpu1/cache/index3/size", "big\n"},
              {"sys/devices/system/cpu/cpu3/topology/physical_package_id", "\n"}}),
     [] {
         // Every L1 data size is zero and cpufreq's maxima are zero or garbage, so both are
         // unknown. The L3 keeps its size from its good copies, and cpu3's empty package id leaves
         // packages and cores unknown.
         ProcessorDetails details = x86Details();
         details.packages.reset();
         details.cores.reset();
         details.l1Data.reset();
         details.maxMHz.reset();
         return details;
     }()},
    // Hybrid cores: L2 caches of two sizes have a total but no one size.
    {"CachesOfTwoSizes",
     changed(test::X86KernelFiles(),
             {{"sys/devices/system/cpu/cpu2/cache/index2/size", "2048K\n"},
              {"sys/devices/system/cpu/cpu3/cache/index2/size", "2048K\n"}}),
     [] {
         ProcessorDetails details = x86Details();
         // One L2 of 256 KiB and one of 2048 KiB total 2304 KiB with no single size.
         details.l2 = CacheDetails{2, 2304 * kKiB, std::nullopt};
         return details;
     }()},
    {"OnlineListMissingCountsTheProcessorFolders",
     changed(test::X86KernelFiles(), {}, "sys/devices/system/cpu/online"), x86Details()},
};

class ProcessorDetailsCases : public testing::TestWithParam<DetailsCase> {
protected:
    // Each test writes into its own folder, named after the running test.
    test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};
INSTANTIATE_TEST_SUITE_P(Table, ProcessorDetailsCases, testing::ValuesIn(kDetailsCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ProcessorDetailsCases, ReadsWhatIsExposedAndNothingElse)
{
    test::WriteKernelFiles(temp_.path(), GetParam().files);
    EXPECT_EQ(ReadProcessorDetails(temp_.path()), GetParam().expected);
}

TEST(ProcessorDetails, ThisMachineHasAsManyThreadsAsTheSystemRuns)
{
    const ProcessorDetails details = ReadProcessorDetails();
    ASSERT_TRUE(details.threads);
    EXPECT_EQ(static_cast<unsigned>(*details.threads), std::thread::hardware_concurrency());
}

} // namespace
} // namespace cpugauge
