/*
 * Checks the readings taken around a measurement and the judgement made from them. ParseProcStat
 * turns /proc/stat text into machine-wide and per-processor tick counts. KernelReader reads copies
 * of /proc and /sys kept under a temporary root. HypervisorFrom names a hypervisor from CPUID
 * register values. Conditions::Between turns two snapshots into competition, own-processor and
 * steal percentages plus a list of doubts. Tables of cases feed parameterised tests named after
 * each case, and snapshots are built from stat text so every expected figure can be traced back to
 * tick counts.
 */
#include "Conditions.h"
#include "ConditionsProbe.h"
#include "Hypervisor.h"
#include "KernelReader.h"
#include "ProcessInfo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

// A machine line, two processor lines and procs_running; the eighth number of each cpu line is
// steal.
constexpr const char *kTwoCpuStat = "cpu  100 5 20 300 10 1 2 7 0 0\n"
                                    "cpu0 50 5 10 150 5 1 1 3 0 0\n"
                                    "cpu1 50 0 10 150 5 0 1 4 0 0\n"
                                    "intr 1 2 3\n"
                                    "procs_running 3\n"
                                    "procs_blocked 0\n";

TEST(ParseProcStat, ReadsTheWholeMachineEachProcessorAndTheRunnableTasks)
{
    const auto stat = ParseProcStat(kTwoCpuStat);
    ASSERT_TRUE(stat);
    // Busy adds user, nice, system, irq and softirq: 100+5+20+1+2 = 128. Idle adds idle and
    // iowait: 300+10 = 310. Steal (7) is kept apart from both.
    EXPECT_EQ(stat->all.busy, 100u + 5 + 20 + 1 + 2);
    EXPECT_EQ(stat->all.idle, 310u);
    EXPECT_EQ(stat->all.steal, 7u);
    ASSERT_EQ(stat->perCpu.size(), 2u);
    EXPECT_EQ(stat->perCpu.at(1).steal, 4u);
    EXPECT_EQ(stat->procsRunning, 3);
}

struct StatCase {
    const char *name;
    const char *text;
    bool parsed;
};

// Four numbers on the machine line are enough and procs_running may be missing. The text is
// refused as a whole when the machine line is absent, has fewer than four numbers, or holds a
// word, a negative number or an unknown processor name.
const StatCase kStatCases[] = {
    {"OldKernelWithoutStealColumns", "cpu 1 2 3 4\nprocs_running 1\n", true},
    {"NoProcsRunningLine", "cpu 1 2 3 4 5 6 7 8\n", true},
    {"Empty", "", false},
    {"NoMachineLine", "cpu0 1 2 3 4\n", false},
    {"TooFewColumns", "cpu 1 2 3\n", false},
    {"NotANumber", "cpu 1 2 x 4\n", false},
    {"NegativeNumber", "cpu 1 -2 3 4\n", false},
    {"BadProcessorName", "cpu 1 2 3 4\ncpuX 1 2 3 4\n", false},
    {"Binary", "\x01\x02\xff\n", false},
};

class ParseProcStatCases : public testing::TestWithParam<StatCase> {};
INSTANTIATE_TEST_SUITE_P(Table, ParseProcStatCases, testing::ValuesIn(kStatCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ParseProcStatCases, ParsesOrRefuses)
{
    EXPECT_EQ(ParseProcStat(GetParam().text).has_value(), GetParam().parsed);
}

// A folder of copies standing in for /proc and /sys.
class KernelReaderTest : public testing::Test {
protected:
    // Creates the parent folders first, so any path under the root can be filled.
    void write(const fs::path &relative, const std::string &text)
    {
        fs::create_directories((root() / relative).parent_path());
        std::ofstream(root() / relative, std::ios::binary) << text;
    }
    const fs::path &root() const { return temp_.path(); }

    test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Only cpu1's folders exist. Frequencies are written in kHz and read as MHz (2400000 gives 2400).
// A no_turbo of 1 reads as boost off, and the core and package throttle counts add up: 4+2 = 6.
TEST_F(KernelReaderTest, EverySourcePresent)
{
    write("proc/stat", kTwoCpuStat);
    write("sys/devices/system/cpu/cpu1/cpufreq/scaling_governor", "powersave\n");
    write("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "2400000\n");
    write("sys/devices/system/cpu/cpu1/cpufreq/cpuinfo_min_freq", "800000\n");
    write("sys/devices/system/cpu/cpu1/cpufreq/cpuinfo_max_freq", "4200000\n");
    write("sys/devices/system/cpu/intel_pstate/no_turbo", "1\n");
    write("sys/devices/system/cpu/cpu1/thermal_throttle/core_throttle_count", "4\n");
    write("sys/devices/system/cpu/cpu1/thermal_throttle/package_throttle_count", "2\n");
    const KernelReader reader(root());

    EXPECT_EQ(reader.ReadProcStat()->procsRunning, 3);
    const auto frequency = reader.ReadFrequency(1);
    ASSERT_TRUE(frequency);
    EXPECT_EQ(frequency->governor, "powersave");
    EXPECT_EQ(frequency->currentMHz, 2400);
    EXPECT_EQ(frequency->minMHz, 800);
    EXPECT_EQ(frequency->maxMHz, 4200);
    EXPECT_EQ(reader.ReadBoost(), false);
    EXPECT_EQ(reader.ReadThrottleCount(1), 6u);
    EXPECT_FALSE(reader.ReadFrequency(0)); // another processor's folder is not consulted
}

TEST_F(KernelReaderTest, EverySourceAbsent)
{
    const KernelReader reader(root());
    EXPECT_FALSE(reader.ReadProcStat());
    EXPECT_FALSE(reader.ReadFrequency(0));
    EXPECT_FALSE(reader.ReadBoost());
    EXPECT_FALSE(reader.ReadThrottleCount(0));
}

// Every malformed source reads as absent rather than failing: words in stat, a non-number
// frequency, a boost of 2, a negative throttle count, and a governor that is a folder instead of a
// file.
TEST_F(KernelReaderTest, MalformedSourcesReadAsAbsent)
{
    write("proc/stat", "cpu one two\n");
    write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "fast\n");
    write("sys/devices/system/cpu/cpufreq/boost", "2\n");
    write("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "-1\n");
    fs::create_directories(root() / "sys/devices/system/cpu/cpu0/cpufreq/scaling_governor");
    const KernelReader reader(root());
    EXPECT_FALSE(reader.ReadProcStat());
    EXPECT_FALSE(reader.ReadFrequency(0));
    EXPECT_FALSE(reader.ReadBoost());
    EXPECT_FALSE(reader.ReadThrottleCount(0));
}

// The generic cpufreq/boost file, read where no intel_pstate folder exists.
TEST_F(KernelReaderTest, BoostAsTheGenericDriverSaysIt)
{
    write("sys/devices/system/cpu/cpufreq/boost", "1\n");
    EXPECT_EQ(KernelReader(root()).ReadBoost(), true);
}

// Copies four bytes in host byte order, as a CPUID register holds the vendor text.
std::uint32_t word(const char *four)
{
    std::uint32_t value;
    std::memcpy(&value, four, 4);
    return value;
}

struct HypervisorCase {
    const char *name;
    std::uint32_t leaf1Ecx;
    const char *vendor; // twelve bytes, EBX ECX EDX
    bool present;
    std::optional<std::string> named;
};

// Presence follows bit 31 of leaf 1 ECX. BareMetal has it clear, so its KVM vendor is ignored.
// Trailing blanks are trimmed. A vendor of zero bytes or non-printable bytes gives no name, yet a
// hypervisor is still present.
const HypervisorCase kHypervisorCases[] = {
    {"BareMetal", 0x7ffafbff, "KVMKVMKVM\0\0\0", false, std::nullopt},
    {"Kvm", 0x80000000, "KVMKVMKVM\0\0\0", true, "KVMKVMKVM"},
    {"HyperV", 0xfffa3203, "Microsoft Hv", true, "Microsoft Hv"},
    {"TrailingBlanksTrimmed", 0x80000000, "bhyve bhyve ", true, "bhyve bhyve"},
    {"SilentHypervisor", 0x80000000, "\0\0\0\0\0\0\0\0\0\0\0\0", true, std::nullopt},
    {"GarbageIsNoName", 0x80000000, "ab\x01\x02\xff\xfe\0\0\0\0\0\0", true, std::nullopt},
};

class HypervisorCases : public testing::TestWithParam<HypervisorCase> {};
INSTANTIATE_TEST_SUITE_P(Table, HypervisorCases, testing::ValuesIn(kHypervisorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(HypervisorCases, FromCpuidAnswers)
{
    const auto &c = GetParam();
    const HypervisorInfo info =
        HypervisorFrom(c.leaf1Ecx, word(c.vendor), word(c.vendor + 4), word(c.vendor + 8));
    EXPECT_EQ(info.present, c.present);
    EXPECT_EQ(info.vendor, c.named);
}

// Two readings 100 ms apart on a two-processor machine; the measurement ran on processor 0.
ConditionsSnapshot Snapshot(double wallMs, double ownCpuMs, const char *stat, int cpu = 0)
{
    ConditionsSnapshot snapshot;
    snapshot.wallMs = wallMs;
    snapshot.ownCpuMs = ownCpuMs;
    snapshot.cpu = cpu;
    // Malformed text leaves stat empty, as ParseProcStat refuses it.
    snapshot.stat = ParseProcStat(stat);
    return snapshot;
}

struct BetweenCase {
    const char *name;
    ConditionsSnapshot before, after;
    std::optional<double> otherCpuPercent;
    std::optional<double> ownCpuPercent;
    std::vector<std::string> doubts;
};

const char *kQuietBefore = "cpu 100 0 0 100 0 0 0 0\ncpu0 50 0 0 50 0 0 0 0\n"
                           "cpu1 50 0 0 50 0 0 0 0\nprocs_running 1\n";

// At 100 ticks per second, Quiet has 99 ms of its own processor in 100 ms wall (99 %), while cpu1
// gains 10 idle ticks and no busy ones (0 %). In the second case cpu1 gains 10 busy ticks of 10,
// giving 100 %. Sharing gets 50 ms of 100, and steal is 2 of 20 machine ticks, 10 %. The 5 ms run
// raises no doubt despite 100 % and 20 %.
const BetweenCase kBetweenCases[] = {
    {"Quiet",
     Snapshot(1000, 500, kQuietBefore),
     Snapshot(1100, 599,
              "cpu 110 0 0 110 0 0 0 0\ncpu0 60 0 0 50 0 0 0 0\n"
              "cpu1 50 0 0 60 0 0 0 0\nprocs_running 1\n"),
     0,
     99,
     {}},
    {"AnotherProgramOnTheOtherProcessor",
     Snapshot(1000, 500, kQuietBefore),
     Snapshot(1100, 599,
              "cpu 120 0 0 100 0 0 0 0\ncpu0 60 0 0 50 0 0 0 0\n"
              "cpu1 60 0 0 50 0 0 0 0\nprocs_running 2\n"),
     100,
     99,
     {"other programs kept the processors 100 % busy"}},
    {"SharingItsOwnProcessor",
     Snapshot(1000, 500, kQuietBefore),
     Snapshot(1100, 550,
              "cpu 110 0 0 110 0 0 0 0\ncpu0 60 0 0 50 0 0 0 0\n"
              "cpu1 50 0 0 60 0 0 0 0\nprocs_running 2\n"),
     0,
     50,
     {"it had the processor for only 50 % of its run time"}},
    {"StolenByTheHypervisor",
     Snapshot(1000, 500, kQuietBefore),
     Snapshot(1100, 599,
              "cpu 110 0 0 108 0 0 0 2\ncpu0 60 0 0 50 0 0 0 0\n"
              "cpu1 50 0 0 58 0 0 0 2\nprocs_running 1\n"),
     0,
     99,
     {"the hypervisor gave 10 % of the processor time to other machines"}},
    {"TooShortToJudge",
     Snapshot(1000, 500, kQuietBefore),
     Snapshot(1005, 501,
              "cpu 102 0 0 100 0 0 0 0\ncpu0 50 0 0 50 0 0 0 0\n"
              "cpu1 52 0 0 50 0 0 0 0\nprocs_running 3\n"),
     100,
     20,
     {}},
};

class BetweenCases : public testing::TestWithParam<BetweenCase> {};
INSTANTIATE_TEST_SUITE_P(Table, BetweenCases, testing::ValuesIn(kBetweenCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(BetweenCases, CompetitionAndDoubts)
{
    const auto &c = GetParam();
    // 100.0 is the tick rate the cases' counts assume: 100 ticks per second.
    const Conditions conditions = Conditions::Between(c.before, c.after, 100.0);
    if (c.otherCpuPercent) {
        ASSERT_TRUE(conditions.otherCpuPercent);
        EXPECT_NEAR(*conditions.otherCpuPercent, *c.otherCpuPercent, 0.5);
    }
    ASSERT_TRUE(conditions.ownCpuPercent);
    EXPECT_NEAR(*conditions.ownCpuPercent, *c.ownCpuPercent, 0.5);
    EXPECT_EQ(conditions.Doubts(), c.doubts);
}

TEST(Conditions, MovedMeasurementIsJudgedOnTheWholeMachine)
{
    // 200 busy ticks of 400 in all; 100 of them the measurement's own (1 s at 100 ticks/s).
    const auto before = Snapshot(0, 0, kQuietBefore, 0);
    const auto after = Snapshot(2000, 1000,
                                "cpu 300 0 0 300 0 0 0 0\ncpu0 150 0 0 150 0 0 0 0\n"
                                "cpu1 150 0 0 150 0 0 0 0\nprocs_running 1\n",
                                1);
    const Conditions conditions = Conditions::Between(before, after, 100.0);
    // The processor differs between the snapshots, so the whole machine is used: (200 − 100) / 400
    // = 25 %.
    EXPECT_TRUE(conditions.Migrated());
    ASSERT_TRUE(conditions.otherCpuPercent);
    EXPECT_NEAR(*conditions.otherCpuPercent, 25, 0.01);
}

TEST(Conditions, NothingKnownNothingGuessed)
{
    // Default snapshots carry no stat, processor or throttle count; only the wall time is set.
    // Every figure stays absent, and the tick rate given is nullopt.
    ConditionsSnapshot before, after;
    after.wallMs = 50;
    const Conditions conditions = Conditions::Between(before, after, std::nullopt);
    EXPECT_FALSE(conditions.cpuBefore);
    EXPECT_FALSE(conditions.otherCpuPercent);
    EXPECT_FALSE(conditions.stealPercent);
    EXPECT_FALSE(conditions.otherRunnable);
    EXPECT_FALSE(conditions.frequency);
    EXPECT_FALSE(conditions.throttleEvents);
    EXPECT_FALSE(conditions.ownCpuPercent);
    EXPECT_TRUE(conditions.Doubts().empty());
}

TEST(Conditions, ThrottlingDuringTheRun)
{
    auto before = Snapshot(0, 0, kQuietBefore);
    auto after = Snapshot(100, 100, kQuietBefore);
    before.throttleCount = 10;
    after.throttleCount = 13;
    // The count goes from 10 to 13, giving 3 events. Identical stat text and 100 ms of own time in
    // 100 ms wall add no other doubt.
    const Conditions conditions = Conditions::Between(before, after, 100.0);
    EXPECT_EQ(conditions.throttleEvents, 3u);
    EXPECT_EQ(conditions.Doubts(),
              std::vector<std::string>{"the processor was slowed down for heat 3 times"});
}

// With garbage stat, the figures taken from stat stay absent, but the probe still yields elapsed
// time. The volatile sum keeps the loop running so time passes. The own-processor share is present
// exactly when OwnCpuMilliseconds works here.
TEST_F(KernelReaderTest, ProbeWithMalformedSourcesStillGivesConditions)
{
    write("proc/stat", "garbage\n");
    const ConditionsProbe probe{KernelReader(root())};
    const ConditionsSnapshot before = probe.Before();
    volatile double sink = 0;
    for (int i = 0; i < 1000000; ++i)
        sink = sink + i;
    const Conditions conditions = probe.Between(before, probe.After());
    EXPECT_FALSE(conditions.otherCpuPercent);
    EXPECT_FALSE(conditions.otherRunnable);
    EXPECT_GT(conditions.elapsedMs, 0);
    EXPECT_EQ(conditions.ownCpuPercent.has_value(), OwnCpuMilliseconds().has_value());
}

} // namespace
