/*
 * Checks how cgroup CPU throttling and CPU quota are read from text files. ParseCpuStat is tested
 * alone against v1 and v2 cpu.stat text. ThrottleReader is then tested against whole mount and
 * cgroup trees written under a temporary root. Each table case lists the files to create and the
 * throttling counts and quota in processors expected back. An empty optional means the reader must
 * return nothing.
 */
#include "conditions/ThrottleReader.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// One cpu.stat text and the throttled periods and microseconds ParseCpuStat must return, or empty
// optionals when it must return nothing.
struct CpuStatCase {
    const char *name;
    const char *text;
    std::optional<std::uint64_t> periods, us;
};

// v1 reports throttled_time in nanoseconds, so 350000999 ns becomes 350000 µs with the remainder
// dropped, while v2 throttled_usec is taken as is. A count without a time, a count that is not a
// number, or no counts at all each give nothing.
const CpuStatCase kCpuStatCases[] = {
    {"V1InNanoseconds",
     "nr_periods 20\nnr_throttled 7\nthrottled_time 350000999\nnr_bursts 0\nburst_time 0\n", 7,
     350000},
    {"V2InMicroseconds",
     "usage_usec 91\nuser_usec 90\nsystem_usec 1\nnr_periods 10\nnr_throttled 4\n"
     "throttled_usec 200000\nnr_bursts 0\nburst_usec 0\n",
     4, 200000},
    {"V2WithoutTheCpuController", "usage_usec 91\nuser_usec 90\nsystem_usec 1\n", {}, {}},
    {"NoTime", "nr_periods 20\nnr_throttled 7\n", {}, {}},
    {"NotANumber", "nr_throttled seven\nthrottled_usec 1\n", {}, {}},
    {"Empty", "", {}, {}},
};

class CpuStatCases : public testing::TestWithParam<CpuStatCase> {};
INSTANTIATE_TEST_SUITE_P(Table, CpuStatCases, testing::ValuesIn(kCpuStatCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(CpuStatCases, CountsAndTimeInMicroseconds)
{
    const CpuStatCase &c = GetParam();
    const auto throttling = ParseCpuStat(c.text);
    // ASSERT rather than EXPECT, so a missing result never reaches the dereferences below.
    ASSERT_EQ(throttling.has_value(), c.periods.has_value());
    if (!throttling)
        return;
    EXPECT_EQ(throttling->throttledPeriods, *c.periods);
    EXPECT_EQ(throttling->throttledUs, *c.us);
}

// The v1 table mounts the cpu,cpuacct hierarchy at its own folder next to a cgroup2 mount at
// unified, and the v2 table has a single cgroup2 mount at the cgroup root.
const std::string kV1Mounts =
    "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
const std::string kV2Mounts = "29 22 0:26 / /sys/fs/cgroup rw shared:4 - cgroup2 cgroup2 rw\n";
// Three throttled periods and 40000000 ns, that is 40000 µs.
const std::string kV1Stat = "nr_periods 9\nnr_throttled 3\nthrottled_time 40000000\n";

// One tree of files by path under the root, with the expected throttling and the expected quota in
// processors.
struct ReaderCase {
    const char *name;
    Files files;
    std::optional<std::uint64_t> periods, us;
    std::optional<double> quota;
};

// The v1 group sums its own counts and those of every group above it: 0 + 1 + 3 = 4 periods and 0
// + 2000 + 40000 = 42000 µs. Its quota is the tightest along the path, min(150000/100000,
// 50000/100000) = 0.5, with -1 at the root as no limit. The thread's own cgroup file wins over the
// process's. On v2, groups without nr_throttled add nothing, "max" sets no limit and 25000/100000
// gives 0.25. A v2 tree without the controller anywhere gives no throttling and no quota.
const ReaderCase kReaderCases[] = {
    {"NoCgroupFiles", {}, {}, {}, {}},
    {"V1GroupAndTheGroupsAboveItAddUp",
     {{"proc/self/mountinfo", kV1Mounts},
      {"proc/self/cgroup", "2:cpu,cpuacct:/box/inner\n0::/\n"},
      {"sys/fs/cgroup/cpu,cpuacct/cpu.stat", "nr_periods 0\nnr_throttled 0\nthrottled_time 0\n"},
      {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
      {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
      {"sys/fs/cgroup/cpu,cpuacct/box/cpu.stat",
       "nr_periods 4\nnr_throttled 1\nthrottled_time 2000000\n"},
      {"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "150000\n"},
      {"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"},
      {"sys/fs/cgroup/cpu,cpuacct/box/inner/cpu.stat", kV1Stat},
      {"sys/fs/cgroup/cpu,cpuacct/box/inner/cpu.cfs_quota_us", "50000\n"},
      {"sys/fs/cgroup/cpu,cpuacct/box/inner/cpu.cfs_period_us", "100000\n"}},
     4,
     42000,
     0.5},
    {"V1WithoutAQuotaIsNeverThrottled",
     {{"proc/self/mountinfo", kV1Mounts},
      {"proc/self/cgroup", "2:cpu,cpuacct:/\n0::/\n"},
      {"sys/fs/cgroup/cpu,cpuacct/cpu.stat", "nr_periods 0\nnr_throttled 0\nthrottled_time 0\n"},
      {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
      {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
     0,
     0,
     {}},
    {"TheThreadsOwnGroup",
     {{"proc/self/mountinfo", kV1Mounts},
      {"proc/self/cgroup", "2:cpu,cpuacct:/\n0::/\n"},
      {"proc/thread-self/cgroup", "2:cpu,cpuacct:/limited\n0::/\n"},
      {"sys/fs/cgroup/cpu,cpuacct/limited/cpu.stat", kV1Stat},
      {"sys/fs/cgroup/cpu,cpuacct/limited/cpu.cfs_quota_us", "20000\n"},
      {"sys/fs/cgroup/cpu,cpuacct/limited/cpu.cfs_period_us", "100000\n"}},
     3,
     40000,
     0.2},
    {"V2ParentWithoutTheController",
     {{"proc/self/mountinfo", kV2Mounts},
      {"proc/self/cgroup", "0::/app.slice/run\n"},
      {"sys/fs/cgroup/cpu.stat", "usage_usec 5\nuser_usec 4\nsystem_usec 1\n"},
      {"sys/fs/cgroup/app.slice/cpu.stat", "usage_usec 5\nuser_usec 4\nsystem_usec 1\n"},
      {"sys/fs/cgroup/app.slice/run/cpu.stat",
       "usage_usec 5\nnr_periods 30\nnr_throttled 12\nthrottled_usec 600000\n"},
      {"sys/fs/cgroup/app.slice/cpu.max", "max 100000\n"},
      {"sys/fs/cgroup/app.slice/run/cpu.max", "25000 100000\n"}},
     12,
     600000,
     0.25},
    {"V2WithoutTheControllerAnywhere",
     {{"proc/self/mountinfo", kV2Mounts},
      {"proc/self/cgroup", "0::/user.slice\n"},
      {"sys/fs/cgroup/user.slice/cpu.stat", "usage_usec 5\nuser_usec 4\nsystem_usec 1\n"}},
     {},
     {},
     {}},
};

class ThrottleReaderCases : public testing::TestWithParam<ReaderCase> {
protected:
    // The folder is named after the running test.
    test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};
INSTANTIATE_TEST_SUITE_P(Table, ThrottleReaderCases, testing::ValuesIn(kReaderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ThrottleReaderCases, ReadsTheGroupAndTheGroupsAboveIt)
{
    const ReaderCase &c = GetParam();
    // Each file is created below the root with its folders. Binary mode keeps the text byte for
    // byte, and the temporary stream closes at the end of the statement, so the file is complete
    // before the reader runs.
    for (const auto &[path, text] : c.files) {
        fs::create_directories((temp_.path() / path).parent_path());
        std::ofstream(temp_.path() / path, std::ios::binary) << text;
    }
    // Rooting the reader at the temporary folder makes it look up the proc and sys paths below it.
    const ThrottleReader reader(temp_.path());
    const auto throttling = reader.ReadThrottling();
    ASSERT_EQ(throttling.has_value(), c.periods.has_value());
    if (throttling) {
        EXPECT_EQ(throttling->throttledPeriods, *c.periods);
        EXPECT_EQ(throttling->throttledUs, *c.us);
    }
    // The quota is checked in every case, also where throttling is absent.
    const auto quota = reader.ReadQuota();
    ASSERT_EQ(quota.has_value(), c.quota.has_value());
    if (quota) {
        EXPECT_EQ(quota->Processors(), *c.quota);
    }
}

TEST(ThrottleReader, AnEmptyRootReadsNothing)
{
    // With an empty root neither read finds a file, so both give nothing.
    const ThrottleReader reader{fs::path()};
    EXPECT_FALSE(reader.ReadThrottling());
    EXPECT_FALSE(reader.ReadQuota());
}

} // namespace
