#include "HistoryTestRuns.h"
#include "TempDir.h"
#include "base/Exception.h"
#include "history/HistoryStore.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace cpugauge {
namespace {

namespace fs = std::filesystem;
using test::MadeRun;
using test::TempDir;

std::string contentOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A symbolic link, where the system makes one for this user (an administrator's, or in
// developer mode); false where it does not, or only says it did.
bool linked(const fs::path &link, const fs::path &target, DWORD flags)
{
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// What lies where the history or its -wal would be; the folder given is the test's own, with the
// file "elsewhere" in it. Gives the history's path, or nothing where the system cannot lay it.
struct PlaceCase {
    const char *name;
    std::function<std::optional<fs::path>(const fs::path &dir)> place;
    const char *message; // part of what Save says, with "@" for the history's path
};

void PrintTo(const PlaceCase &c, std::ostream *out)
{
    *out << c.name;
}

class HistoryPlaceTest : public testing::TestWithParam<PlaceCase> {};

// Only a regular file is written to: never through a link, never into a folder.
TEST_P(HistoryPlaceTest, RefusesAnythingButARegularFile)
{
    const PlaceCase &c = GetParam();
    const TempDir dir(std::string("history-place-") + c.name);
    std::ofstream(dir.path() / "elsewhere", std::ios::binary) << "kept\n";
    const std::optional<fs::path> file = c.place(dir.path());
    if (!file)
        GTEST_SKIP() << "this system makes no symbolic link here";
    std::string expected = c.message;
    expected.replace(expected.find('@'), 1, file->string());
    try {
        HistoryStore(*file).Save({MadeRun(1, {1})});
        ADD_FAILURE() << "saved in " << *file;
    } catch (const Exception &error) {
        EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
    EXPECT_EQ(contentOf(dir.path() / "elsewhere"), "kept\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryPlaceTest,
    testing::Values(PlaceCase{"folder-at-the-file",
                              [](const fs::path &dir) {
                                  fs::create_directory(dir / "history.sqlite3");
                                  return std::optional(dir / "history.sqlite3");
                              },
                              "@ is not a regular file; it was left as it is"},
                    PlaceCase{"folder-at-its-wal",
                              [](const fs::path &dir) {
                                  const fs::path file = dir / "history.sqlite3";
                                  HistoryStore(file).Save({MadeRun(1, {1})});
                                  fs::remove(dir / "history.sqlite3-wal");
                                  fs::create_directory(dir / "history.sqlite3-wal");
                                  return std::optional(file);
                              },
                              "@-wal is not a regular file; it was left as it is"},
                    PlaceCase{"link-at-the-file",
                              [](const fs::path &dir) -> std::optional<fs::path> {
                                  if (!linked(dir / "history.sqlite3", dir / "elsewhere", 0))
                                      return std::nullopt;
                                  return dir / "history.sqlite3";
                              },
                              "@ is a symbolic link, which is never followed"},
                    PlaceCase{"link-to-a-folder-at-its-wal",
                              [](const fs::path &dir) -> std::optional<fs::path> {
                                  if (!linked(dir / "history.sqlite3-wal", dir,
                                              SYMBOLIC_LINK_FLAG_DIRECTORY))
                                      return std::nullopt;
                                  return dir / "history.sqlite3";
                              },
                              "@-wal is a symbolic link, which is never followed"}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace cpugauge
