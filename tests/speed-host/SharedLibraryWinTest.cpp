#include "TempDir.h"
#include "base/Exception.h"
#include "speed-host/SharedLibrary.h"
#include "speed/CPU.h"
#include "speed/PluginTrust.h"
#include "speed/SpeedPlugin.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

using cpugauge::SharedLibrary;
namespace fs = std::filesystem;

namespace {

bool endsInLineBreak(const std::string &text)
{
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

TEST(SharedLibraryWin, LoadsByAbsolutePathInEitherSlash)
{
    // The build names the fixture with forward slashes and no drive; the loader wants neither.
    const fs::path fixture = fs::absolute(FIXTURE_GOOD);
    ASSERT_TRUE(fixture.has_root_name()) << fixture;
    SharedLibrary library;
    ASSERT_TRUE(library.Open(fixture)) << library.Error();
    auto speed = reinterpret_cast<cpugauge::SpeedPlugin::Function>(
        library.Symbol(cpugauge::SpeedPlugin::kSymbol));
    ASSERT_NE(speed, nullptr) << library.Error();
    EXPECT_EQ(speed(), 250);
}

TEST(SharedLibraryWin, RefusesARelativeName)
{
    SharedLibrary library;
    EXPECT_FALSE(library.Open("CPU.dll"));
    EXPECT_EQ(library.Error(), "not an absolute path");
    EXPECT_FALSE(library.Open("/no/drive/CPU.dll"));
    EXPECT_EQ(library.Error(), "not an absolute path");
}

TEST(SharedLibraryWin, ReasonsComeFromTheSystemInOneLine)
{
    cpugauge::test::TempDir temp("SharedLibraryWinReasons");
    SharedLibrary library;
    EXPECT_FALSE(library.Open(temp.path() / "CPU.dll"));
    EXPECT_FALSE(library.Error().empty());
    EXPECT_FALSE(endsInLineBreak(library.Error())) << library.Error();
    EXPECT_EQ(library.Error().find("(error "), std::string::npos) << library.Error();

    ASSERT_TRUE(library.Open(fs::absolute(FIXTURE_MISSING))) << library.Error();
    EXPECT_EQ(library.Symbol(cpugauge::SpeedPlugin::kSymbol), nullptr);
    EXPECT_FALSE(library.Error().empty());
    EXPECT_FALSE(endsInLineBreak(library.Error())) << library.Error();
}

// A library loaded by bare name is looked for in the current folder too, so a copy planted there
// would be taken; the program never loads that way.
TEST(SharedLibraryWin, APlantedCopyInTheCurrentFolderIsNeverLoaded)
{
    cpugauge::test::TempDir temp("SharedLibraryWinPlanted");
    fs::copy_file(FIXTURE_GOOD, temp.path() / cpugauge::SpeedPlugin::kFileName);
    const fs::path previous = fs::current_path();
    fs::current_path(temp.path());

    HMODULE byName = LoadLibraryW(L"CPU.dll");
    const bool plainLoadTookIt = byName != nullptr;
    if (byName)
        FreeLibrary(byName);
    std::string message = "no error";
    try {
        cpugauge::TCPU_Speed().GetSpeed();
    } catch (const cpugauge::Exception &error) {
        message = error.Message();
    }
    std::string readMessage = "no error"; // through the measurement layer's path
    try {
        cpugauge::TCPU_Speed().Read();
    } catch (const cpugauge::Exception &error) {
        readMessage = error.Message();
    }
    fs::current_path(previous);

    EXPECT_TRUE(plainLoadTookIt) << "the planted copy is not reachable, so this proves nothing";
    EXPECT_EQ(message, "Cannot load CPU.dll ");
    EXPECT_EQ(readMessage, "Cannot load CPU.dll ");
}

// The plug-in is loaded only as the file the trust check passed, and no one may swap it while it
// is loaded.
class SharedLibraryCheckedWin : public testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(FIXTURE_GOOD, dir_ / "CPU.dll");
        fs::copy_file(FIXTURE_GOOD, dir_ / "other.dll");
        ASSERT_EQ(cpugauge::PluginTrustProblem(dir_ / "CPU.dll", checked_), "");
    }

    // Puts other.dll in CPU.dll's place, as an installer or a swap would; the system's error, or
    // 0 when it moved.
    DWORD replace() const
    {
        return MoveFileExW((dir_ / "other.dll").c_str(), checked_.path.c_str(),
                           MOVEFILE_REPLACE_EXISTING)
                   ? 0
                   : GetLastError();
    }

    cpugauge::test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path &dir_ = temp_.path();
    cpugauge::TrustedFile checked_;
    SharedLibrary library_;
};

TEST_F(SharedLibraryCheckedWin, LoadsTheCheckedFile)
{
    EXPECT_TRUE(library_.OpenChecked(checked_)) << library_.Error();
    EXPECT_NE(library_.Symbol(cpugauge::SpeedPlugin::kSymbol), nullptr) << library_.Error();
}

// Another file put in its place after the check is refused before any of it runs.
TEST_F(SharedLibraryCheckedWin, RefusesWhatReplacedIt)
{
    ASSERT_EQ(replace(), 0u);
    EXPECT_FALSE(library_.OpenChecked(checked_));
    EXPECT_EQ(library_.Error(), checked_.path.string() + " is no longer the file that was checked");
}

// While it is loaded, the file can be neither replaced, renamed nor deleted; once closed, it can.
TEST_F(SharedLibraryCheckedWin, HoldsTheFileWhileLoaded)
{
    ASSERT_TRUE(library_.OpenChecked(checked_)) << library_.Error();
    EXPECT_NE(replace(), 0u);
    EXPECT_FALSE(MoveFileExW(checked_.path.c_str(), (dir_ / "moved.dll").c_str(), 0));
    EXPECT_FALSE(DeleteFileW(checked_.path.c_str()));
    library_.Close();
    EXPECT_EQ(replace(), 0u);
}

} // namespace
