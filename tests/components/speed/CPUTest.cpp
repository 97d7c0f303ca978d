#include "speed/CPU.h"
#include "LibraryLoaded.h"
#include "TempDir.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

using cpugauge::TCPU_Speed;
namespace fs = std::filesystem;

namespace {

// The host program's file name on this platform.
const fs::path kHost = fs::path(SPEED_HOST).filename();

// Windows grants write access through access control lists, which its trust check does not read.
#ifdef _WIN32
constexpr bool kOwnersAndModes = false;
#else
constexpr bool kOwnersAndModes = true;
#endif

// A private folder per test; the fixture under test is copied in as CPU.dll.
class CPUSpeedTest : public testing::Test {
protected:
    fs::path install(const char *fixture, const fs::path &subdir = {})
    {
        fs::create_directories(dir_ / subdir);
        const fs::path target = dir_ / subdir / "CPU.dll";
        fs::copy_file(fixture, target, fs::copy_options::overwrite_existing);
        fs::copy_file(SPEED_HOST, dir_ / subdir / kHost, fs::copy_options::overwrite_existing);
        return target;
    }

    static bool isLoaded(const fs::path &library) { return cpugauge::test::LibraryLoaded(library); }

    // The message and details of a failed read through the property; Read, the measurement
    // layer's path, must fail alike.
    static std::pair<std::string, std::string> errorOf(const TCPU_Speed &speed)
    {
        const auto caught = [](const auto &read) -> std::pair<std::string, std::string> {
            try {
                read();
            } catch (const cpugauge::Exception &error) {
                return {error.Message(), error.Details()};
            }
            return {"no error", "no error"};
        };
        const auto property = caught([&] { speed.GetSpeed(); });
        EXPECT_EQ(caught([&] { speed.Read(); }), property) << "Read fails otherwise than GetSpeed";
        return property;
    }

    static std::string messageOf(const TCPU_Speed &speed) { return errorOf(speed).first; }
    static std::string detailsOf(const TCPU_Speed &speed) { return errorOf(speed).second; }

    // The line of /proc/self/maps that maps the file, or "" when none does.
    static std::string mappedFrom(const fs::path &file)
    {
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find(file.string()) != std::string::npos)
                return line;
        return "";
    }

    cpugauge::test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path &dir_ = temp_.path();
};

// The plug-in under test stays mapped in any process that ever loads it.
TEST_F(CPUSpeedTest, ReadsTheIndexInAChildProcess)
{
    const fs::path library = install(FIXTURE_RESIDENT);
    TCPU_Speed speed;
    speed.SetSearchDirs({dir_});
    EXPECT_EQ(speed.GetSpeed(), "Now = 2.50");
    EXPECT_EQ(speed.GetSpeed(), "Now = 2.50");
    EXPECT_EQ(speed.Read().value, 250); // the measurement layer's path
    speed.SetFormatSettings({",", "."});
    EXPECT_EQ(speed.GetSpeed(), "Now = 2,50");
    EXPECT_FALSE(isLoaded(library));
    EXPECT_EQ(mappedFrom(library), "") << "this process mapped the plug-in";
}

TEST_F(CPUSpeedTest, MissingLibrary)
{
    TCPU_Speed speed;
    speed.SetSearchDirs({dir_});
    EXPECT_EQ(messageOf(speed), "Cannot load CPU.dll ");
    EXPECT_EQ(detailsOf(speed), "CPU.dll not found in " + dir_.string());
}

// Without the program's own folder (no /proc, a path too long for the system) nothing is searched,
// and the reason says so rather than naming no folder.
TEST_F(CPUSpeedTest, NoFolderToLookIn)
{
    TCPU_Speed speed;
    speed.SetSearchDirs({});
    EXPECT_EQ(messageOf(speed), "Cannot load CPU.dll ");
    EXPECT_EQ(detailsOf(speed),
              "the program's own folder could not be found, so CPU.dll was not looked for");
}

TEST_F(CPUSpeedTest, LibraryWithoutSpeed)
{
    const fs::path library = install(FIXTURE_MISSING);
    TCPU_Speed speed;
    speed.SetSearchDirs({dir_});
    EXPECT_EQ(messageOf(speed), "Cannot get address of SPEED");
#ifdef _WIN32
    EXPECT_NE(detailsOf(speed), ""); // the system's own words for it
#else
    EXPECT_EQ(detailsOf(speed), library.string() + ": undefined symbol: Speed");
#endif
    EXPECT_EQ(mappedFrom(library), "") << "this process mapped the plug-in";
}

TEST_F(CPUSpeedTest, NoTrustedHostBesideThePlugin)
{
    install(FIXTURE_GOOD);
    fs::remove(dir_ / kHost);
    TCPU_Speed speed;
    speed.SetSearchDirs({dir_});
    EXPECT_EQ(messageOf(speed), "Cannot load CPU.dll ");
    EXPECT_EQ(detailsOf(speed), kHost.string() + " not found in " + dir_.string());

    if (!kOwnersAndModes)
        GTEST_SKIP() << "no owners and modes to check here";
    install(FIXTURE_GOOD);
    fs::permissions(dir_ / kHost, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(messageOf(speed), "Cannot load CPU.dll ");
    EXPECT_EQ(detailsOf(speed), (dir_ / kHost).string() + " can be written by others");
}

// A file others could have replaced is passed over for the next folder, and named when nothing
// else is found.
TEST_F(CPUSpeedTest, RefusesAPluginOthersCanWrite)
{
    if (!kOwnersAndModes)
        GTEST_SKIP() << "no owners and modes to check here";
    fs::permissions(install(FIXTURE_GOOD, "shared"), fs::perms::group_write, fs::perm_options::add);
    install(FIXTURE_GOOD, "private");
    TCPU_Speed speed;
    speed.SetSearchDirs({dir_ / "shared", dir_ / "private"});
    EXPECT_EQ(speed.GetSpeed(), "Now = 2.50");
    speed.SetSearchDirs({dir_ / "shared"});
    EXPECT_EQ(messageOf(speed), "Cannot load CPU.dll ");
    EXPECT_EQ(detailsOf(speed),
              (dir_ / "shared" / "CPU.dll").string() + " can be written by others");
}

// A link is judged by where it leads: into a folder anyone may write to, it is refused.
TEST_F(CPUSpeedTest, FollowsALinkToWhereThePluginLies)
{
    if (!kOwnersAndModes)
        GTEST_SKIP() << "no owners and modes to check here";
    install(FIXTURE_GOOD, "real");
    fs::create_directories(dir_ / "link");
    fs::copy_file(SPEED_HOST, dir_ / "link" / kHost);
    fs::create_symlink(dir_ / "real" / "CPU.dll", dir_ / "link" / "CPU.dll");
    TCPU_Speed speed;
    speed.SetSearchDirs({dir_ / "link"});
    EXPECT_EQ(speed.GetSpeed(), "Now = 2.50");
    fs::permissions(dir_ / "real", fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(messageOf(speed), "Cannot load CPU.dll ");
    EXPECT_EQ(detailsOf(speed), (dir_ / "real").string() + " can be written by others");
    fs::permissions(dir_ / "real", fs::perms::sticky_bit, fs::perm_options::add);
    EXPECT_EQ(speed.GetSpeed(), "Now = 2.50");
}

TEST_F(CPUSpeedTest, SearchesTheFoldersInOrder)
{
    install(FIXTURE_MISSING, "program");
    install(FIXTURE_GOOD, "lib");
    TCPU_Speed speed;
    speed.SetSearchDirs({dir_ / "empty", dir_ / "lib", dir_ / "program"});
    EXPECT_EQ(speed.GetSpeed(), "Now = 2.50");
    speed.SetSearchDirs({dir_ / "program", dir_ / "lib"});
    EXPECT_EQ(messageOf(speed), "Cannot get address of SPEED");
}

TEST_F(CPUSpeedTest, NeverLoadsFromTheCurrentFolder)
{
    install(FIXTURE_GOOD);
    for (const auto &dir : TCPU_Speed::DefaultSearchDirs())
        ASSERT_FALSE(fs::exists(dir / "CPU.dll")) << "a CPU.dll lies in " << dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    TCPU_Speed byDefault;
    TCPU_Speed relative;
    relative.SetSearchDirs({".", ""});
    const std::string defaultMessage = messageOf(byDefault);
    const std::string relativeMessage = messageOf(relative);
    fs::current_path(previous);
    EXPECT_EQ(defaultMessage, "Cannot load CPU.dll ");
    EXPECT_EQ(relativeMessage, "Cannot load CPU.dll ");
}

TEST_F(CPUSpeedTest, AssigningTheTextChangesNothing)
{
    install(FIXTURE_GOOD);
    TCPU_Speed speed;
    speed.SetSearchDirs({dir_});
    speed.SetSpeed("Now = 999.99");
    EXPECT_EQ(speed.GetSpeed(), "Now = 2.50");
}

TEST(CPUSpeedDirs, ProgramFolderThenPluginFolder)
{
    const auto dirs = TCPU_Speed::DefaultSearchDirs();
    ASSERT_EQ(dirs.size(), 2u);
    // The build names the folder in its own spelling (a Unix path under Wine), so compare files.
    EXPECT_TRUE(dirs[0].is_absolute());
    EXPECT_TRUE(fs::equivalent(dirs[0], TEST_PROGRAM_DIR)) << dirs[0];
    EXPECT_EQ(dirs[1], (dirs[0] / CPUGAUGE_PLUGIN_RELDIR).lexically_normal());
    EXPECT_TRUE(dirs[1].is_absolute());
}

} // namespace
