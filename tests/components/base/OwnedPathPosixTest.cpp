#include "base/OwnedPathPosix.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <regex>

namespace cpugauge {
namespace {

namespace fs = std::filesystem;

// Another user's id, for files that root gives away.
constexpr uid_t kSomeoneElse = 4242;

// A tree with every kind of way in it, under a sticky /tmp:
//   real/f            the file, in a folder of the running user's
//   link -> real      a link of the user's, relative      up -> link/../real   one with ".."
//   open/ (0777)      with inside -> ../real, and plain/ holding no link
//   sticky/ (01777)   with inside -> ../real
//   loop -> loop      theirs -> real (4242's)             others/ (4242's) with inside -> ../real
class OwnedPathTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "real");
        std::ofstream(dir_ / "real" / "f") << "f\n";
        fs::create_directory_symlink("real", dir_ / "link");
        fs::create_directory_symlink("link/../real", dir_ / "up");
        for (const char *folder : {"open", "sticky", "others"}) {
            fs::create_directories(dir_ / folder / "plain");
            fs::create_directory_symlink("../real", dir_ / folder / "inside");
        }
        fs::permissions(dir_ / "open", fs::perms(0777));
        fs::permissions(dir_ / "sticky", fs::perms(01777));
        fs::create_symlink("loop", dir_ / "loop");
        fs::create_directory_symlink("real", dir_ / "theirs");
        if (::geteuid() == 0) {
            ASSERT_EQ(::lchown((dir_ / "theirs").c_str(), kSomeoneElse, kSomeoneElse), 0);
            ASSERT_EQ(::lchown((dir_ / "others").c_str(), kSomeoneElse, kSomeoneElse), 0);
        }
    }

    test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path &dir_ = temp_.path();
};

struct WalkCase {
    const char *name;
    const char *path; // under the tree
    FoldersJudged judged;
    const char *real;    // under the tree, when the way is sound
    const char *problem; // otherwise, with "@" for the tree
    int error;
    bool asRoot; // needs files of another user
};

class OwnedPathWalkTest : public OwnedPathTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(OwnedPathWalkTest, FollowsOnlyLinksNoOneElseCouldHaveLaid)
{
    const WalkCase &c = GetParam();
    if (c.asRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give files to another user";
    const ResolvedPath resolved = ResolveOwnedPath(dir_ / c.path, c.judged);
    const std::string problem = std::regex_replace(c.problem, std::regex("@"), dir_.string());
    EXPECT_EQ(resolved.problem, problem);
    EXPECT_EQ(resolved.error, c.error);
    if (problem.empty()) {
        EXPECT_EQ(resolved.real, dir_ / c.real);
        struct stat status {};
        ASSERT_EQ(::lstat((dir_ / c.real).c_str(), &status), 0);
        EXPECT_EQ(resolved.status.st_ino, status.st_ino);
    }
}

constexpr FoldersJudged kEvery = FoldersJudged::Every;
constexpr FoldersJudged kLinks = FoldersJudged::HoldingLinks;

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnedPathWalkTest,
    testing::Values(
        WalkCase{"OwnLink", "link/f", kLinks, "real/f", "", 0, false},
        WalkCase{"OwnLinkEveryFolder", "link/f", kEvery, "real/f", "", 0, false},
        WalkCase{"LinkWithParent", "up/f", kLinks, "real/f", "", 0, false},
        WalkCase{"LinkWhereOthersWrite", "open/inside/f", kLinks, "",
                 "@/open can be written by others", 0, false},
        WalkCase{"FolderOthersWriteHoldingNoLink", "open/plain", kLinks, "open/plain", "", 0,
                 false},
        WalkCase{"FolderOthersWriteEveryFolder", "open/plain", kEvery, "",
                 "@/open can be written by others", 0, false},
        WalkCase{"LinkInAStickyFolder", "sticky/inside/f", kEvery, "real/f", "", 0, false},
        WalkCase{"SomeoneElsesLink", "theirs/f", kLinks, "",
                 "@/theirs belongs to user 4242, neither root nor the running user", 0, true},
        WalkCase{"LinkInSomeoneElsesFolder", "others/inside/f", kLinks, "",
                 "@/others belongs to user 4242, neither root nor the running user", 0, true},
        WalkCase{"SomeoneElsesFolderHoldingNoLink", "others/plain", kLinks, "others/plain", "", 0,
                 true},
        WalkCase{"Loop", "loop/f", kLinks, "", "@/loop/f: too many levels of symbolic links", ELOOP,
                 false},
        WalkCase{"Missing", "missing/f", kLinks, "", "@/missing: No such file or directory", ENOENT,
                 false},
        WalkCase{"FileOnTheWay", "real/f/g", kLinks, "", "@/real/f is not a folder", ENOTDIR,
                 false}),
    [](const testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

TEST_F(OwnedPathTest, TakesOnlyAbsolutePaths)
{
    const ResolvedPath resolved = ResolveOwnedPath("real/f", FoldersJudged::Every);
    EXPECT_EQ(resolved.problem, "real/f is not an absolute path");
}

} // namespace
} // namespace cpugauge
