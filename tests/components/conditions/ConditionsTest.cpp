/*
 * Tests the code that judges how a measurement's run was disturbed, from parsing kernel files to
 * the notes shown beside a result. Parsers get literal texts, KernelReader reads a temporary
 * folder laid out like /proc and /sys, and HypervisorFrom gets CPUID register values.
 * Conditions::Between compares snapshots taken before and after a run, Combined merges several
 * runs, and Notes turns the figures into sentences. ConditionsToLine and ConditionsFromLine carry
 * the figures as one text line, and ConditionsProbe takes snapshots through a reader.
 */
#include "conditions/Conditions.h"
#include "TempDir.h"
#include "conditions/ConditionsLine.h"
#include "conditions/ConditionsProbe.h"
#include "conditions/Hypervisor.h"
#include "conditions/KernelReader.h"
#include "conditions/ProcessInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

// Columns after a name are user, nice, system, idle, iowait, irq, softirq and steal; the "cpu"
// line is the whole machine.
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
    // Busy sums user, nice, system, irq and softirq. Idle adds iowait to idle (300 + 10). Steal,
    // the eighth column, is kept apart.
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

// Four columns are the least accepted, and steal and the procs_running line may be missing. The
// whole-machine line is required, and one bad "cpu"-prefixed line refuses the whole text.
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
    void write(const fs::path &relative, const std::string &text)
    {
        // Parent folders are made first, and binary mode writes each text byte for byte.
        fs::create_directories((root() / relative).parent_path());
        std::ofstream(root() / relative, std::ios::binary) << text;
    }
    const fs::path &root() const { return temp_.path(); }

    test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};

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
    // The cpufreq files give kHz, so 2400000 reads as 2400 MHz.
    EXPECT_EQ(frequency->currentMHz, 2400);
    EXPECT_EQ(frequency->minMHz, 800);
    EXPECT_EQ(frequency->maxMHz, 4200);
    // intel_pstate's no_turbo of 1 reads as boost off.
    EXPECT_EQ(reader.ReadBoost(), false);
    // Core and package throttle counts are added: 4 + 2 = 6.
    EXPECT_EQ(reader.ReadThrottleCount(1), 6u);
    EXPECT_FALSE(reader.ReadFrequency(0)); // another processor's folder is not consulted
}

TEST_F(KernelReaderTest, FineSourcesAndSiblings)
{
    write("proc/thread-self/schedstat", "4011709 7022577 3\n");
    write("proc/pressure/cpu", "some avg10=20.61 avg60=10.28 avg300=3.57 total=13490451\n"
                               "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    write("sys/devices/system/cpu/cpu2/topology/thread_siblings_list", "2,6\n");
    write("sys/devices/system/cpu/cpu0/topology/thread_siblings_list", "0\n");
    const KernelReader reader(root());
    const auto sched = reader.ReadSchedStat();
    ASSERT_TRUE(sched);
    // The first two schedstat fields are run time and run-queue wait, in nanoseconds.
    EXPECT_EQ(sched->runNs, 4011709u);
    EXPECT_EQ(sched->waitNs, 7022577u);
    // Only the "some" line's total is read; the "full" line is not used.
    EXPECT_EQ(reader.ReadPressureTotal(), 13490451u);
    // The processor's own number is removed from its siblings: cpu2 with "2,6" gives {6}, and cpu0
    // with "0" gives an empty list. With no file for cpu1, the result is absent rather than empty.
    EXPECT_EQ(reader.ReadSmtSiblings(2), std::vector<int>{6});
    EXPECT_EQ(reader.ReadSmtSiblings(0), std::vector<int>{});
    EXPECT_FALSE(reader.ReadSmtSiblings(1));
}

struct FineSourceCase {
    const char *name;
    const char *schedStat, *pressure, *cpuList;
    bool schedParsed, pressureParsed;
    std::optional<std::vector<int>> cpus;
};

// An empty CPU list is an empty vector, while a reversed range, a non-number, a leading dash or an
// oversized range give nothing. Pressure needs a "some" line with a numeric total, and schedstat
// needs at least two numbers.
const FineSourceCase kFineSourceCases[] = {
    {"Usual", "1 2 3\n", "some avg10=0.00 total=7\n", "0-2,5\n", true, true,
     std::vector<int>{0, 1, 2, 5}},
    {"Empty", "", "", "", false, false, std::vector<int>{}},
    {"OneField", "12\n", "full total=3\n", "3-1", false, false, std::nullopt},
    {"NotNumbers", "a b c", "some total=x\n", "0,x", false, false, std::nullopt},
    {"NoTotal", "1 2", "some avg10=1.00\n", "-3", true, false, std::nullopt},
    {"HugeRange", "1 2", "some total=1", "0-4294967295", true, true, std::nullopt},
};

class FineSourceCases : public testing::TestWithParam<FineSourceCase> {};
INSTANTIATE_TEST_SUITE_P(Table, FineSourceCases, testing::ValuesIn(kFineSourceCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(FineSourceCases, ParsesOrRefuses)
{
    const auto &c = GetParam();
    EXPECT_EQ(ParseSchedStat(c.schedStat).has_value(), c.schedParsed);
    EXPECT_EQ(ParsePressureTotal(c.pressure).has_value(), c.pressureParsed);
    EXPECT_EQ(ParseCpuList(c.cpuList), c.cpus);
}

TEST_F(KernelReaderTest, EverySourceAbsent)
{
    const KernelReader reader(root());
    EXPECT_FALSE(reader.ReadProcStat());
    EXPECT_FALSE(reader.ReadFrequency(0));
    EXPECT_FALSE(reader.ReadBoost());
    EXPECT_FALSE(reader.ReadThrottleCount(0));
    EXPECT_FALSE(reader.ReadSchedStat());
    EXPECT_FALSE(reader.ReadPressureTotal());
    EXPECT_FALSE(reader.ReadSmtSiblings(0));
}

TEST_F(KernelReaderTest, MalformedSourcesReadAsAbsent)
{
    // Every malformed file, and a folder where the governor file should be, reads as absent; boost
    // accepts only 0 or 1.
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

TEST_F(KernelReaderTest, BoostAsTheGenericDriverSaysIt)
{
    write("sys/devices/system/cpu/cpufreq/boost", "1\n");
    EXPECT_EQ(KernelReader(root()).ReadBoost(), true);
}

// Packs four bytes as one CPUID register holds them, in host byte order.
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

// Bit 31 of leaf 1 ECX marks a hypervisor; without it the vendor bytes are ignored. Trailing
// blanks and NULs are trimmed, and an all-NUL or unprintable vendor gives no name.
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
    // Only wall and own CPU time, the processor and /proc/stat are set; every other source stays
    // empty.
    snapshot.childrenCpuMs = 0;
    snapshot.cpu = cpu;
    snapshot.stat = ParseProcStat(stat);
    return snapshot;
}

// The same, with the program's finished children having used childrenCpuMs of it.
ConditionsSnapshot WithChildren(ConditionsSnapshot snapshot, double childrenCpuMs)
{
    snapshot.childrenCpuMs = childrenCpuMs;
    return snapshot;
}

ConditionsSnapshot WithSiblings(ConditionsSnapshot snapshot, std::vector<int> siblings)
{
    // Sibling processors share a core with snapshot.cpu, here 0.
    snapshot.smtSiblings = std::move(siblings);
    return snapshot;
}

ConditionsSnapshot AtClock(ConditionsSnapshot snapshot, double mhz)
{
    // Only the current clock is set; from 3000 to 2400 MHz is a 20 % fall.
    snapshot.frequency = CpuFrequency{};
    snapshot.frequency->currentMHz = mhz;
    return snapshot;
}

struct BetweenCase {
    const char *name;
    ConditionsSnapshot before, after;
    std::optional<double> otherCpuPercent;
    std::optional<double> ownCpuPercent;
    std::vector<std::string> notes;
};

// Both processors at 50 busy and 50 idle ticks.
const char *kQuietBefore = "cpu 100 0 0 100 0 0 0 0\ncpu0 50 0 0 50 0 0 0 0\n"
                           "cpu1 50 0 0 50 0 0 0 0\nprocs_running 1\n";

// At 100 ticks a second, 100 ms is 10 ticks per processor. In Quiet, cpu0's 10 busy ticks are the
// run itself (99 ms own CPU, so 99 %) and cpu1 is idle. When cpu1 is also busy for 10 ticks,
// others used 100 % of it. The exception is when the children's added 100 ms covers those ticks,
// which leaves 0. In the steal case, steal is 2 of the machine's 20 ticks, so 10 %. Runs of 0.5 ms
// or 15 ms give no other-processor share at all.
const BetweenCase kBetweenCases[] = {
    {"Quiet",
     Snapshot(1000, 500, kQuietBefore),
     Snapshot(1100, 599,
              "cpu 110 0 0 110 0 0 0 0\ncpu0 60 0 0 50 0 0 0 0\n"
              "cpu1 50 0 0 60 0 0 0 0\nprocs_running 1\n"),
     0,
     99,
     {}},
    // A busy neighbour is recorded but does not make the figure doubtful: measured, it moves it
    // by less than 1 %.
    {"AnotherProgramOnTheOtherProcessor",
     Snapshot(1000, 500, kQuietBefore),
     Snapshot(1100, 599,
              "cpu 120 0 0 100 0 0 0 0\ncpu0 60 0 0 50 0 0 0 0\n"
              "cpu1 60 0 0 50 0 0 0 0\nprocs_running 2\n"),
     100,
     99,
     {}},
    // The speed host, waited for, did all the other processor's work: not another program.
    {"ItsOwnChildOnTheOtherProcessor",
     WithChildren(Snapshot(1000, 500, kQuietBefore), 200),
     WithChildren(Snapshot(1100, 599,
                           "cpu 120 0 0 100 0 0 0 0\ncpu0 60 0 0 50 0 0 0 0\n"
                           "cpu1 60 0 0 50 0 0 0 0\nprocs_running 1\n"),
                  300),
     0,
     99,
     {}},
    {"BusySiblingThreadOfItsCore",
     WithSiblings(Snapshot(1000, 500, kQuietBefore), {1}),
     Snapshot(1100, 599,
              "cpu 120 0 0 100 0 0 0 0\ncpu0 60 0 0 50 0 0 0 0\n"
              "cpu1 60 0 0 50 0 0 0 0\nprocs_running 2\n"),
     100,
     99,
     {"the other thread of its core was 100 % busy"}},
    {"ClockFellDuringTheRun",
     AtClock(Snapshot(1000, 500, kQuietBefore), 3000),
     AtClock(Snapshot(1100, 599,
                      "cpu 110 0 0 110 0 0 0 0\ncpu0 60 0 0 50 0 0 0 0\n"
                      "cpu1 50 0 0 60 0 0 0 0\nprocs_running 1\n"),
             2400),
     0,
     99,
     {"the processor's clock fell by 20 % during the run"}},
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
     Snapshot(1000.5, 500.1,
              "cpu 102 0 0 100 0 0 0 0\ncpu0 50 0 0 50 0 0 0 0\n"
              "cpu1 52 0 0 50 0 0 0 0\nprocs_running 3\n"),
     std::nullopt,
     20,
     {}},
    // 15 ms on two processors: a tick or so each, which would read 0 or 100 %.
    {"TooFewTicksForAShare",
     Snapshot(1000, 500, kQuietBefore),
     Snapshot(1015, 515,
              "cpu 102 0 0 100 0 0 0 1\ncpu0 51 0 0 50 0 0 0 0\n"
              "cpu1 51 0 0 50 0 0 0 1\nprocs_running 1\n"),
     std::nullopt,
     100,
     {}},
};

class BetweenCases : public testing::TestWithParam<BetweenCase> {};
INSTANTIATE_TEST_SUITE_P(Table, BetweenCases, testing::ValuesIn(kBetweenCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(BetweenCases, CompetitionAndDoubts)
{
    const auto &c = GetParam();
    // 100.0 is the tick rate used to turn /proc/stat ticks into milliseconds.
    const Conditions conditions = Conditions::Between(c.before, c.after, 100.0);
    ASSERT_EQ(conditions.otherCpuPercent.has_value(), c.otherCpuPercent.has_value());
    if (c.otherCpuPercent) {
        EXPECT_NEAR(*conditions.otherCpuPercent, *c.otherCpuPercent, 0.5);
    } else {
        // Where the run is too short for an other-processor share, steal is withheld as well.
        EXPECT_FALSE(conditions.stealPercent);
    }
    ASSERT_TRUE(conditions.ownCpuPercent);
    EXPECT_NEAR(*conditions.ownCpuPercent, *c.ownCpuPercent, 0.5);
    EXPECT_EQ(conditions.Notes(), c.notes);
}

// A 12 ms run that kept its processor, with procs_running read before and after it.
struct OtherProgramCase {
    const char *name;
    int runningBefore, runningAfter;
    std::optional<int> ownBeside; // empty: a figure other processors' work does not move
    std::vector<std::string> notes;
};

// procs_running counts the run itself, so 2 at both ends means one other task. A task seen at only
// one end earns no note. ownBeside counts the measurement's own worker among those tasks, and an
// empty ownBeside gives no note at all.
const OtherProgramCase kOtherProgramCases[] = {
    {"Quiet", 1, 1, 0, {}},
    {"AloneBesideAnotherProgram", 2, 2, 0, {"another program was running on another processor"}},
    {"AloneBesideTwoOtherPrograms", 3, 3, 0, {"2 other programs were running beside it"}},
    // Seen at one end only: it came or went, and did not run through the run.
    {"AnotherProgramSeenBeforeOnly", 2, 1, 0, {}},
    {"AnotherProgramSeenAfterOnly", 1, 2, 0, {}},
    {"TogetherBesideItsOwnWorker", 2, 2, 1, {}},
    {"TogetherBesideItsOwnWorkerAndAnotherProgram",
     3,
     3,
     1,
     {"another program was running on another processor"}},
    {"SpeedIndexBesideAnotherProgram", 2, 2, std::nullopt, {}},
};

class OtherProgramCases : public testing::TestWithParam<OtherProgramCase> {};
INSTANTIATE_TEST_SUITE_P(Table, OtherProgramCases, testing::ValuesIn(kOtherProgramCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(OtherProgramCases, JudgedWhereTheFigureWasMeasuredAlone)
{
    const auto &c = GetParam();
    const auto stat = [](int running) {
        return "cpu 100 0 0 100 0 0 0 0\ncpu0 50 0 0 50 0 0 0 0\ncpu1 50 0 0 50 0 0 0 0\n"
               "procs_running " +
               std::to_string(running) + "\n";
    };
    // 12 ms of wall time and 12 ms of own CPU, so the run had its processor throughout.
    Conditions conditions =
        Conditions::Between(Snapshot(1000, 500, stat(c.runningBefore).c_str()),
                            Snapshot(1012, 512, stat(c.runningAfter).c_str()), 100.0);
    // Not derived from the snapshots, so it is set by hand after Between.
    conditions.ownRunnableBeside = c.ownBeside;
    EXPECT_EQ(conditions.Notes(), c.notes);
    // What the figure is made of carries the judgement across the worker's pipe.
    const auto back = ConditionsFromLine(ConditionsToLine(conditions));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Notes(), c.notes);
}

TEST(Conditions, MovedMeasurementIsJudgedOnTheWholeMachine)
{
    // 200 busy ticks of 400 in all; 100 of them the measurement's own (1 s at 100 ticks/s).
    const auto before = Snapshot(0, 0, kQuietBefore, 0);
    const auto after = Snapshot(2000, 1000,
                                "cpu 300 0 0 300 0 0 0 0\ncpu0 150 0 0 150 0 0 0 0\n"
                                "cpu1 150 0 0 150 0 0 0 0\nprocs_running 1\n",
                                1);
    // The run changed processor (0 to 1), so the share is taken over both: (200 − 100) / 400 = 25
    // %.
    const Conditions conditions = Conditions::Between(before, after, 100.0);
    EXPECT_TRUE(conditions.Migrated());
    ASSERT_TRUE(conditions.otherCpuPercent);
    EXPECT_NEAR(*conditions.otherCpuPercent, 25, 0.01);
}

TEST(Conditions, NothingKnownNothingGuessed)
{
    // Default snapshots hold no sources and no tick rate is given, so every figure stays empty and
    // no note is made.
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
    EXPECT_TRUE(conditions.Notes().empty());
}

TEST(Conditions, ThrottlingDuringTheRun)
{
    auto before = Snapshot(0, 0, kQuietBefore);
    auto after = Snapshot(100, 100, kQuietBefore);
    before.throttleCount = 10;
    // Throttle events are the difference of the counts: 13 − 10 = 3.
    after.throttleCount = 13;
    const Conditions conditions = Conditions::Between(before, after, 100.0);
    EXPECT_EQ(conditions.throttleEvents, 3u);
    EXPECT_EQ(conditions.Notes(),
              std::vector<std::string>{"the processor was slowed down for heat 3 times"});
}

// Nanoseconds and microseconds: a Whetstone run of 12 ms is judged on what really happened in it.
TEST(Conditions, FineSourcesGiveSharesOfShortRuns)
{
    ConditionsSnapshot before, after;
    before.wallMs = 1000;
    after.wallMs = 1012;
    // Wait grew by 6 ms over a 12 ms run, giving 50 %. Pressure grew by 3000 µs, 3 ms of 12,
    // giving 25 %.
    before.schedStat = SchedStat{5'000'000, 1'000'000};
    after.schedStat = SchedStat{11'000'000, 7'000'000};
    before.pressureTotalUs = 40'000;
    after.pressureTotalUs = 43'000;
    const Conditions conditions = Conditions::Between(before, after, 100.0);
    ASSERT_TRUE(conditions.runQueueWaitPercent);
    EXPECT_NEAR(*conditions.runQueueWaitPercent, 50, 0.01);
    ASSERT_TRUE(conditions.pressurePercent);
    EXPECT_NEAR(*conditions.pressurePercent, 25, 0.01);
    EXPECT_EQ(conditions.Notes(),
              std::vector<std::string>{"it had the processor for only 50 % of its run time"});
}

TEST(Conditions, ASeriesIsWeighedByTheLengthOfEachRun)
{
    Conditions shortRun, longRun;
    shortRun.elapsedMs = 100;
    shortRun.ownCpuPercent = 40;
    shortRun.cpuBefore = shortRun.cpuAfter = 1;
    shortRun.throttleEvents = 1;
    longRun.elapsedMs = 300;
    longRun.ownCpuPercent = 100;
    longRun.otherCpuPercent = 20;
    longRun.cpuBefore = longRun.cpuAfter = 0;
    longRun.throttleEvents = 2;
    longRun.otherRunnable = 3;
    shortRun.otherRunnableThroughout = 1;
    shortRun.ownRunnableBeside = longRun.ownRunnableBeside = 0;
    // Own CPU is weighted by elapsed time: (40 × 100 + 100 × 300) / 400 = 85 %. A figure held by
    // one run comes from that run alone, and counts are added. cpuBefore comes from the first run
    // and cpuAfter from the last. Steal, in neither run, stays empty.
    const Conditions series = Conditions::Combined({shortRun, longRun});
    EXPECT_EQ(series.elapsedMs, 400);
    EXPECT_NEAR(*series.ownCpuPercent, 85, 0.01);
    EXPECT_NEAR(*series.otherCpuPercent, 20, 0.01); // only the run that had it
    EXPECT_EQ(series.cpuBefore, 1);
    EXPECT_EQ(series.cpuAfter, 0);
    EXPECT_EQ(series.throttleEvents, 3u);
    EXPECT_EQ(series.otherRunnable, 3);
    EXPECT_EQ(series.otherRunnableThroughout, 1);
    EXPECT_EQ(series.ownRunnableBeside, 0);
    EXPECT_FALSE(series.stealPercent);
    EXPECT_EQ(Conditions::Combined({}).elapsedMs, 0);
}

TEST(ConditionsLine, CarriesEveryFieldAcrossAndRefusesMalformedLines)
{
    Conditions conditions;
    conditions.elapsedMs = 123.456789;
    conditions.cpuBefore = 0;
    conditions.cpuAfter = 1;
    conditions.frequency = CpuFrequency{"schedutil", 2400.5, 800, 4200};
    conditions.boost = true;
    conditions.otherRunnable = 2;
    conditions.otherCpuPercent = 33.3;
    conditions.stealPercent = 0.1;
    conditions.ownCpuPercent = 99.99;
    conditions.runQueueWaitPercent = 0.01;
    conditions.pressurePercent = 1.5;
    conditions.siblingBusyPercent = 7;
    conditions.clockFallPercent = 12.5;
    conditions.throttleEvents = 4;
    const std::string line = ConditionsToLine(conditions);
    const auto back = ConditionsFromLine(line);
    ASSERT_TRUE(back) << line;
    // Writing the parsed line again must give the same text, so every field survives the trip.
    EXPECT_EQ(ConditionsToLine(*back), line);
    EXPECT_EQ(back->elapsedMs, conditions.elapsedMs);
    EXPECT_EQ(back->frequency->governor, "schedutil");
    EXPECT_EQ(back->frequency->currentMHz, 2400.5);
    EXPECT_EQ(back->boost, true);
    EXPECT_EQ(back->throttleEvents, 4u);
    EXPECT_EQ(back->Notes(), conditions.Notes());

    const auto empty = ConditionsFromLine("elapsed_ms=5");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->ownCpuPercent);
    EXPECT_FALSE(empty->frequency);
    // Unknown keys are skipped. A bare key, or a value that does not parse in full, refuses the
    // whole line.
    EXPECT_TRUE(ConditionsFromLine("elapsed_ms=5 later_key=1"));
    for (const char *bad : {"elapsed_ms", "own_cpu_percent=fast", "boost=2", "cpu_before=-x",
                            "throttle_events=-1", "elapsed_ms=1e999x"})
        EXPECT_FALSE(ConditionsFromLine(bad)) << bad;
}

TEST_F(KernelReaderTest, ProbeWithMalformedSourcesStillGivesConditions)
{
    write("proc/stat", "garbage\n");
    // With /proc/stat unreadable the probe still gives wall time. Own CPU share is present exactly
    // when OwnCpuMilliseconds can be read.
    const ConditionsProbe probe{KernelReader(root())};
    const ConditionsSnapshot before = probe.Before();
    // volatile keeps the loop from being removed, so some time passes between Before and After.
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
