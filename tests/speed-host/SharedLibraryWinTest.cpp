#include "TempDir.h"
#include "base/Exception.h"
#include "speed-host/SharedLibrary.h"
#include "speed/CPU.h"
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

} // namespace
