/*
 * Checks what AllowanceReader reads about the processors the process may use. The reader looks at
 * the online list, the affinity in the status file, SMT siblings, hybrid core lists and cgroup
 * quota and cpuset, all as files written under a temporary root. A table drives the main test,
 * which compares the usable processors, quota, cpuset, the first processor's siblings and the last
 * one's core type. Further tests cover a large processor range, mountinfo parsing with escapes,
 * and ParseCpuMax's quota-over-period rule.
 */
#include "cores/AllowanceReader.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// A v1 layout: a tmpfs at the cgroup root holding separate cpu,cpuacct and cpuset hierarchies,
// plus a cgroup2 mount at unified.
const std::string kV1Mounts =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "34 31 0:31 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// The cpuset group /box differs from the cpu group /box/inner, so quota and cpuset come from
// different folders. In the half-processor case, the root's -1 sets no limit and inner's
// 50000/100000 gives 0.5, while the cpuset comes from box. When the parent allows 0.25 and the
// group 1.5, the smaller, 0.25, is reported.
const std::string kV1Groups = "4:memory:/\n3:cpuset:/box\n2:cpu,cpuacct:/box/inner\n0::/\n";
const std::string kV2Mounts = "29 22 0:26 / /sys/fs/cgroup rw shared:4 - cgroup2 cgroup2 rw\n";

// std::map::merge moves only keys that are missing from files. A key in `more` that repeats online
// or status stays behind and is dropped, so a case cannot override the two-processor base.
Files twoProcessors(Files more)
{
    Files files{{"sys/devices/system/cpu/online", "0-1\n"},
                {"proc/self/status", "Name:\tx\nCpus_allowed_list:\t0-1\n"}};
    files.merge(more);
    return files;
}

// One file tree and what the reader must report for it; empty optionals mean the value must be
// absent.
struct AllowanceCase {
    const char *name;
    Files files;
    std::vector<int> usable;
    std::optional<double> quota;
    std::optional<std::vector<int>> cpuset;
    std::optional<std::vector<int>> siblingsOf0;
    std::optional<CoreType> typeOfLast; // of the last usable processor
};

// The usable processors are the online ones that are also in Cpus_allowed_list: 0-1,3 against 0-3
// gives {0, 1, 3}. Without a status file every online processor is usable. A v2 group whose path
// lies outside the mount's root /other gets no quota, even with a cpu.max at the mount. Malformed
// lists, mounts and cgroup files yield nothing. A zero period gives no quota, and a reversed
// sibling range "1-0" gives no sibling list.
const AllowanceCase kAllowanceCases[] = {
    {"NothingExposed", {}, {}, {}, {}, {}, {}},
    {"OnlineWithoutAffinity",
     {{"sys/devices/system/cpu/online", "0-3\n"}},
     {0, 1, 2, 3},
     {},
     {},
     {},
     {}},
    {"AffinityOfOneProcessor",
     {{"sys/devices/system/cpu/online", "0-3\n"}, {"proc/self/status", "Cpus_allowed_list:\t2\n"}},
     {2},
     {},
     {},
     {},
     {}},
    {"OfflineProcessorsLeftOut",
     {{"sys/devices/system/cpu/online", "0-1,3\n"},
      {"proc/self/status", "Cpus_allowed_list:\t0-3\n"}},
     {0, 1, 3},
     {},
     {},
     {},
     {}},
    {"SmtPairs",
     twoProcessors({{"sys/devices/system/cpu/cpu0/topology/thread_siblings_list", "0-1\n"},
                    {"sys/devices/system/cpu/cpu1/topology/thread_siblings_list", "0-1\n"}}),
     {0, 1},
     {},
     {},
     std::vector<int>{1},
     {}},
    {"NoSmt",
     twoProcessors({{"sys/devices/system/cpu/cpu0/topology/thread_siblings_list", "0\n"}}),
     {0, 1},
     {},
     {},
     std::vector<int>{},
     {}},
    {"HybridEfficiencyCore",
     twoProcessors({{"sys/devices/cpu_core/cpus", "0\n"}, {"sys/devices/cpu_atom/cpus", "1\n"}}),
     {0, 1},
     {},
     {},
     {},
     CoreType::Efficiency},
    {"HybridPerformanceCore",
     twoProcessors({{"sys/devices/cpu_core/cpus", "0-1\n"}, {"sys/devices/cpu_atom/cpus", "2\n"}}),
     {0, 1},
     {},
     {},
     {},
     CoreType::Performance},
    {"QuotaV1HalfAProcessor",
     twoProcessors({{"proc/self/mountinfo", kV1Mounts},
                    {"proc/self/cgroup", kV1Groups},
                    {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
                    {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
                    {"sys/fs/cgroup/cpu,cpuacct/box/inner/cpu.cfs_quota_us", "50000\n"},
                    {"sys/fs/cgroup/cpu,cpuacct/box/inner/cpu.cfs_period_us", "100000\n"},
                    {"sys/fs/cgroup/cpuset/box/cpuset.effective_cpus", "1\n"}}),
     {0, 1},
     0.5,
     std::vector<int>{1},
     {},
     {}},
    {"QuotaV1ParentBinds",
     twoProcessors({{"proc/self/mountinfo", kV1Mounts},
                    {"proc/self/cgroup", kV1Groups},
                    {"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "25000\n"},
                    {"sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"},
                    {"sys/fs/cgroup/cpu,cpuacct/box/inner/cpu.cfs_quota_us", "150000\n"},
                    {"sys/fs/cgroup/cpu,cpuacct/box/inner/cpu.cfs_period_us", "100000\n"}}),
     {0, 1},
     0.25,
     {},
     {},
     {}},
    {"QuotaV1Unlimited",
     twoProcessors({{"proc/self/mountinfo", kV1Mounts},
                    {"proc/self/cgroup", kV1Groups},
                    {"sys/fs/cgroup/cpu,cpuacct/box/inner/cpu.cfs_quota_us", "-1\n"},
                    {"sys/fs/cgroup/cpu,cpuacct/box/inner/cpu.cfs_period_us", "100000\n"}}),
     {0, 1},
     {},
     {},
     {},
     {}},
    {"QuotaV2OneAndAHalf",
     twoProcessors({{"proc/self/mountinfo", kV2Mounts},
                    {"proc/self/cgroup", "0::/app.slice/run\n"},
                    {"sys/fs/cgroup/app.slice/run/cpu.max", "150000 100000\n"},
                    {"sys/fs/cgroup/app.slice/run/cpuset.cpus.effective", "0-1\n"}}),
     {0, 1},
     1.5,
     std::vector<int>{0, 1},
     {},
     {}},
    {"QuotaV2Max",
     twoProcessors({{"proc/self/mountinfo", kV2Mounts},
                    {"proc/self/cgroup", "0::/app.slice\n"},
                    {"sys/fs/cgroup/app.slice/cpu.max", "max 100000\n"}}),
     {0, 1},
     {},
     {},
     {},
     {}},
    {"QuotaV2GroupOutsideTheMount",
     twoProcessors(
         {{"proc/self/mountinfo", "29 22 0:26 /other /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
          {"proc/self/cgroup", "0::/app.slice\n"},
          {"sys/fs/cgroup/cpu.max", "50000 100000\n"}}),
     {0, 1},
     {},
     {},
     {},
     {}},
    {"MalformedFiles",
     {{"sys/devices/system/cpu/online", "0-x\n"},
      {"proc/self/status", "Cpus_allowed_list:\tnone\n"},
      {"proc/self/mountinfo", "garbage\n"},
      {"proc/self/cgroup", "nonsense"},
      {"sys/fs/cgroup/cpu.max", "abc def\n"}},
     {},
     {},
     {},
     {},
     {}},
    {"MalformedQuotaAndSiblings",
     twoProcessors({{"proc/self/mountinfo", kV2Mounts},
                    {"proc/self/cgroup", "0::/\n"},
                    {"sys/fs/cgroup/cpu.max", "50000 0\n"},
                    {"sys/devices/system/cpu/cpu0/topology/thread_siblings_list", "1-0\n"}}),
     {0, 1},
     {},
     {},
     {},
     {}},
};

class AllowanceReaderCases : public testing::TestWithParam<AllowanceCase> {
protected:
    test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};
INSTANTIATE_TEST_SUITE_P(Table, AllowanceReaderCases, testing::ValuesIn(kAllowanceCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(AllowanceReaderCases, ReadsWhatIsExposedAndNothingElse)
{
    const AllowanceCase &expected = GetParam();
    for (const auto &[path, text] : expected.files) {
        // Each file is created below the root along with its folders. The stream closes at the end
        // of the statement, before Read runs.
        fs::create_directories((temp_.path() / path).parent_path());
        std::ofstream(temp_.path() / path, std::ios::binary) << text;
    }
    const ProcessorAllowance offer = AllowanceReader(temp_.path()).Read();
    EXPECT_EQ(offer.Usable(), expected.usable);
    // Guards front() and back() below: processors must match the usable list one for one.
    ASSERT_EQ(offer.processors.size(), expected.usable.size());
    EXPECT_EQ(offer.quotaProcessors, expected.quota);
    EXPECT_EQ(offer.cpuset, expected.cpuset);
    // With no usable processor there is no first or last entry to inspect.
    if (!expected.usable.empty()) {
        // A processor's own number is left out of its siblings: "0-1" for processor 0 gives {1},
        // "0" gives an empty list and not an absent one.
        EXPECT_EQ(offer.processors.front().smtSiblings, expected.siblingsOf0);
        // Processor 1 listed under cpu_atom is reported as an efficiency core; listed in
        // cpu_core's 0-1 it is a performance core.
        EXPECT_EQ(offer.processors.back().coreType, expected.typeOfLast);
    }
}

TEST(AllowanceReader, AThousandAndTwentyFourProcessors)
{
    test::TempDir temp("AThousandProcessors");
    fs::create_directories(temp.path() / "sys/devices/system/cpu");
    // Only the online file exists, so the range 0-1023 must expand to 1024 entries.
    std::ofstream(temp.path() / "sys/devices/system/cpu/online", std::ios::binary) << "0-1023\n";
    const ProcessorAllowance offer = AllowanceReader(temp.path()).Read();
    ASSERT_EQ(offer.processors.size(), 1024u);
    EXPECT_EQ(offer.processors.back().cpu, 1023);
    // No topology files exist, so no package is set.
    EXPECT_FALSE(offer.processors.back().package);
}

TEST(ParseMountInfo, UndoesEscapesAndKeepsTheSuperOptions)
{
    // \040 is the octal escape for a space in mountinfo fields. The second line has too few fields
    // and is dropped.
    const auto mounts = ParseMountInfo(
        "40 31 0:37 /a\\040b /sys/fs/cgroup/my\\040cpu rw shared:9 - cgroup cgroup rw,cpu\n"
        "short line\n");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].root, "/a b");
    EXPECT_EQ(mounts[0].mountPoint, "/sys/fs/cgroup/my cpu");
    EXPECT_EQ(mounts[0].type, "cgroup");
    // The super options are the comma list after the filesystem source, split into words.
    EXPECT_EQ(mounts[0].superOptions, (std::vector<std::string>{"rw", "cpu"}));
}

TEST(ParseCpuMax, QuotaOverPeriodOrNone)
{
    // 50000 over a period of 100000 gives 0.5 processors. "max", a missing period or a negative
    // quota give nothing.
    EXPECT_EQ(ParseCpuMax("50000 100000\n"), 0.5);
    EXPECT_EQ(ParseCpuMax("max 100000\n"), std::nullopt);
    EXPECT_EQ(ParseCpuMax("50000\n"), std::nullopt);
    EXPECT_EQ(ParseCpuMax("-5 100000\n"), std::nullopt);
}

} // namespace
