/*
 * Tests the cgroup helpers on literal file contents. ParseMountInfo reads mountinfo lines.
 * ParseCpuMax and ParseCfsQuota turn the v2 and v1 quota files into a quota and a period.
 * FindCgroup combines a process's cgroup list with the mounts to find where the group holding a
 * given controller lies: a mount point and a path under it, and whether it is v2.
 */
#include "conditions/CgroupFiles.h"

#include <gtest/gtest.h>

using namespace cpugauge;

namespace {

TEST(ParseMountInfo, UndoesEscapesAndKeepsTheSuperOptions)
{
    // The \040 escapes decode to spaces. The short line is skipped rather than failing the whole
    // parse. Super options are the comma-separated field after the filesystem type and source.
    const auto mounts = ParseMountInfo(
        "40 31 0:37 /a\\040b /sys/fs/cgroup/my\\040cpu rw shared:9 - cgroup cgroup rw,cpu\n"
        "short line\n");
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].root, "/a b");
    EXPECT_EQ(mounts[0].mountPoint, "/sys/fs/cgroup/my cpu");
    EXPECT_EQ(mounts[0].type, "cgroup");
    EXPECT_EQ(mounts[0].superOptions, (std::vector<std::string>{"rw", "cpu"}));
}

TEST(CpuQuota, QuotaOverPeriodOrNone)
{
    const auto half = ParseCpuMax("50000 100000\n");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->quotaUs, 50000u);
    EXPECT_EQ(half->periodUs, 100000u);
    // Processors is quota over period: 50000 / 100000 = 0.5. "max" (no limit), a missing period or
    // a negative quota give none. In v1, -1, a zero period or a non-number also give none.
    EXPECT_EQ(half->Processors(), 0.5);
    EXPECT_EQ(ParseCpuMax("max 100000\n"), std::nullopt);
    EXPECT_EQ(ParseCpuMax("50000\n"), std::nullopt);
    EXPECT_EQ(ParseCpuMax("-5 100000\n"), std::nullopt);

    EXPECT_EQ(ParseCfsQuota("150000\n", "100000\n")->Processors(), 1.5);
    EXPECT_EQ(ParseCfsQuota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(ParseCfsQuota("50000\n", "0\n"), std::nullopt);
    EXPECT_EQ(ParseCfsQuota("half\n", "100000\n"), std::nullopt);
}

struct PlaceCase {
    const char *name;
    const char *cgroups, *mountInfo;
    std::optional<std::string> mount, path;
    bool v2;
};

const char *const kHybridMounts =
    "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "33 31 0:30 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// A v1 line naming the controller is preferred over the unified line. The mount's root is removed
// from the group path, so group /ns/app under a mount of /ns becomes "app", while /app lies
// outside that mount and gives nothing.
const PlaceCase kPlaceCases[] = {
    {"V1NamesTheController", "2:cpuacct:/a\n1:cpu:/box/inner\n0::/\n", kHybridMounts,
     "sys/fs/cgroup/cpu", "box/inner", false},
    {"V1Root", "1:cpu:/\n0::/\n", kHybridMounts, "sys/fs/cgroup/cpu", "", false},
    {"UnifiedWhereNoV1HasIt", "2:cpuacct:/a\n0::/user.slice\n", kHybridMounts,
     "sys/fs/cgroup/unified", "user.slice", true},
    {"MountOfASubtree", "0::/ns/app\n", "29 22 0:26 /ns /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
     "sys/fs/cgroup", "app", true},
    {"OutsideTheMount", "0::/app\n", "29 22 0:26 /ns /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
     std::nullopt, std::nullopt, false},
    {"NoHierarchy", "1:cpu:/box\n", "", std::nullopt, std::nullopt, false},
};

class PlaceCases : public testing::TestWithParam<PlaceCase> {};
INSTANTIATE_TEST_SUITE_P(Table, PlaceCases, testing::ValuesIn(kPlaceCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(PlaceCases, FindsTheGroupOfTheCpuController)
{
    const PlaceCase &c = GetParam();
    const auto place = FindCgroup(c.cgroups, c.mountInfo, "cpu");
    ASSERT_EQ(place.has_value(), c.mount.has_value());
    if (!place)
        return;
    // Mounts are compared as relative paths, without the leading slash.
    EXPECT_EQ(place->mount.generic_string(), *c.mount);
    EXPECT_EQ(place->path.generic_string(), *c.path);
    EXPECT_EQ(place->v2, c.v2);
}

} // namespace
