// The plug-in is loaded only as the file the trust check passed.
#include "TempDir.h"
#include "speed-host/SharedLibrary.h"
#include "speed/PluginTrust.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class SharedLibraryCheckedTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(FIXTURE_GOOD, dir_ / "CPU.dll");
        ASSERT_EQ(cpugauge::PluginTrustProblem(dir_ / "CPU.dll", checked_), "");
    }

    cpugauge::test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path &dir_ = temp_.path();
    cpugauge::TrustedFile checked_;
    cpugauge::SharedLibrary library_;
};

TEST_F(SharedLibraryCheckedTest, LoadsTheCheckedFile)
{
    EXPECT_TRUE(library_.OpenChecked(checked_)) << library_.Error();
    EXPECT_NE(library_.Symbol("Speed"), nullptr) << library_.Error();
    // The loader's reasons name the file, not the descriptor it was loaded through.
    EXPECT_EQ(library_.Symbol("NoSuchSymbol"), nullptr);
    EXPECT_TRUE(library_.Error().starts_with(checked_.path.string() + ": ")) << library_.Error();
}

// Another file put in its place after the check, or a link, is refused before any of it runs.
TEST_F(SharedLibraryCheckedTest, RefusesWhatReplacedIt)
{
    fs::copy_file(FIXTURE_GOOD, dir_ / "other.dll");
    fs::rename(dir_ / "other.dll", dir_ / "CPU.dll");
    EXPECT_FALSE(library_.OpenChecked(checked_));
    EXPECT_EQ(library_.Error(), checked_.path.string() + " is no longer the file that was checked");

    fs::rename(dir_ / "CPU.dll", dir_ / "real.dll");
    fs::create_symlink(dir_ / "real.dll", dir_ / "CPU.dll");
    EXPECT_FALSE(library_.OpenChecked(checked_));
    EXPECT_EQ(library_.Error(), checked_.path.string() + ": Too many levels of symbolic links");
}

} // namespace
