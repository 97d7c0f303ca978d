/*
 * Each case lays out a path under the test's own temporary folder, using links, a named pipe, very
 * long names or a read-only mount, and returns where the history should go. The test then saves
 * one run: for an empty message the save must succeed and be read back, otherwise Save must throw
 * an Exception containing the message, with "@" replaced by the path. In every case the file
 * "elsewhere" must still hold "kept\n", so nothing was written through a link. Mount cases are
 * skipped without PrivateMounts, and dir/mount is detached when the test ends.
 */
#include "HistoryTestRuns.h"
#include "PrivateMounts.h"
#include "TempDir.h"
#include "base/Exception.h"
#include "history/HistoryStore.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace cpugauge {
namespace {

namespace fs = std::filesystem;
using test::MadeRun;
using test::PrivateMounts;
using test::TempDir;

// A history file whose whole path is length bytes long, under dir, its folders made.
fs::path historyOfLength(const fs::path &dir, std::size_t length)
{
    const std::string name = "history.sqlite3";
    fs::path folder = dir;
    // The rest counts each folder together with the separator after it. For a 20-byte dir and
    // length 504: 504 - 20 - 1 - 15 = 468, giving folders of 200, 200 and 65 bytes, and
    // 20+1+200+1+200+1+65+1+15 = 504.
    std::size_t rest = length - dir.string().size() - 1 - name.size();
    while (rest > 0) {
        // Folders of at most 200 bytes, none left with no room for a name.
        std::size_t size = std::min<std::size_t>(200, rest - 1);
        // A leftover of 1 would leave room only for a separator and no folder, so this folder is
        // shortened by one. For example, a rest of 202 gives folders of 199 and then 1.
        if (rest - size - 1 == 1)
            --size;
        folder /= std::string(size, 'd');
        rest -= size + 1;
    }
    fs::create_directories(folder);
    return folder / name;
}

std::string contentOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Where the history lies and what lies there; the folder given is the test's own, empty.
struct PlaceCase {
    const char *name;
    bool needsMounts;
    std::function<fs::path(const fs::path &dir)> place; // gives the history's path
    const char *message; // part of what Save says, with "@" for that path; "" when it saves
};

void PrintTo(const PlaceCase &c, std::ostream *out)
{
    *out << c.name;
}

class HistoryPlaceTest : public testing::TestWithParam<PlaceCase> {};

// A history is kept wherever the user's own links lead, and nowhere else; when it cannot be, the
// reason given is the real one.
TEST_P(HistoryPlaceTest, KeepsTheRunOrSaysTheRealReason)
{
    const PlaceCase &c = GetParam();
    if (c.needsMounts && !PrivateMounts())
        GTEST_SKIP() << "no mount namespace of our own here";
    const TempDir dir(std::string("history-place-") + c.name);
    std::ofstream(dir.path() / "elsewhere", std::ios::binary) << "kept\n";
    // The deleter detaches dir/mount rather than dir itself, and it runs before TempDir removes
    // the folder because it is declared later.
    const std::unique_ptr<const char, void (*)(const char *)> unmount(
        c.needsMounts ? dir.path().c_str() : nullptr,
        [](const char *path) { umount2((std::string(path) + "/mount").c_str(), MNT_DETACH); });
    const fs::path file = c.place(dir.path());
    // Only the first "@" is replaced, so "@-wal is ..." becomes the history's path followed by
    // "-wal is ...".
    const std::string expected = [&] {
        std::string message = c.message;
        if (const auto at = message.find('@'); at != std::string::npos)
            message.replace(at, 1, file.string());
        return message;
    }();

    if (expected.empty()) {
        HistoryStore(file).Save({MadeRun(1, {1})});
        // A fresh store reads the file back, proving the run reached the disk where the path
        // leads.
        EXPECT_EQ(HistoryStore(file).Runs().size(), 1u);
    } else {
        try {
            HistoryStore(file).Save({MadeRun(1, {1})});
            ADD_FAILURE() << "saved in " << file;
        } catch (const Exception &error) {
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
    // The file is unchanged, so no save went through a link or pipe to it.
    EXPECT_EQ(contentOf(dir.path() / "elsewhere"), "kept\n");
}

fs::path madeIn(const fs::path &folder)
{
    fs::create_directories(folder);
    return folder / "history.sqlite3";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryPlaceTest,
    testing::Values(PlaceCase{"home-through-a-link", false,
                              [](const fs::path &dir) {
                                  fs::create_directories(dir / "var" / "home");
                                  // The link target is relative and resolves against dir, so
                                  // dir/home leads to dir/var/home.
                                  fs::create_directory_symlink("var/home", dir / "home");
                                  return madeIn(dir / "home" / "state" / "cpugauge");
                              },
                              ""},
                    PlaceCase{"state-folder-a-link", false,
                              [](const fs::path &dir) {
                                  fs::create_directories(dir / "real");
                                  fs::create_directory_symlink(dir / "real", dir / "state");
                                  return dir / "state" / "history.sqlite3";
                              },
                              ""},
                    PlaceCase{"link-others-could-lay", false,
                              [](const fs::path &dir) {
                                  fs::create_directories(dir / "shared");
                                  // Mode 0777 lets any user replace the link inside. The expected
                                  // text stops at "(" since the test does not fix what follows it.
                                  fs::permissions(dir / "shared", fs::perms(0777));
                                  fs::create_directory_symlink(dir, dir / "shared" / "state");
                                  return madeIn(dir / "shared" / "state" / "cpugauge");
                              },
                              "lies where others could change it ("},
                    PlaceCase{"link-at-the-file", false,
                              [](const fs::path &dir) {
                                  fs::create_symlink(dir / "elsewhere", dir / "history.sqlite3");
                                  return dir / "history.sqlite3";
                              },
                              "@ is a symbolic link, which is never followed"},
                    PlaceCase{"link-at-its-wal", false,
                              [](const fs::path &dir) {
                                  const fs::path file = dir / "history.sqlite3";
                                  HistoryStore(file).Save({MadeRun(1, {1})});
                                  // remove does not throw when there is no -wal, so the link takes
                                  // the -wal's place either way.
                                  fs::remove(dir / "history.sqlite3-wal");
                                  fs::create_symlink(dir / "elsewhere",
                                                     dir / "history.sqlite3-wal");
                                  return file;
                              },
                              "@-wal is a symbolic link, which is never followed"},
                    PlaceCase{"named-pipe", false,
                              [](const fs::path &dir) {
                                  const fs::path file = dir / "history.sqlite3";
                                  // A FIFO sits at the history's path, which Save must refuse
                                  // rather than open.
                                  mkfifo(file.c_str(), 0644);
                                  return file;
                              },
                              "@ is not a regular file"},
                    PlaceCase{"longest-name", false,
                              [](const fs::path &dir) { return historyOfLength(dir, 504); }, ""},
                    PlaceCase{"name-a-byte-too-long", false,
                              [](const fs::path &dir) { return historyOfLength(dir, 505); },
                              "@ cannot be opened (File name too long)"},
                    PlaceCase{"name-of-4048-bytes", false,
                              [](const fs::path &dir) { return historyOfLength(dir, 4048); },
                              "@ cannot be opened (File name too long)"},
                    PlaceCase{"read-only-folder-without-history", true,
                              [](const fs::path &dir) {
                                  fs::create_directories(dir / "mount");
                                  // The tmpfs is mounted read-only and empty, so there is no
                                  // history and none can be created.
                                  mount("tmpfs", (dir / "mount").c_str(), "tmpfs", MS_RDONLY,
                                        "size=64k");
                                  return dir / "mount" / "history.sqlite3";
                              },
                              "@ cannot be opened (Read-only file system)"}),
    [](const auto &info) {
        std::string name = info.param.name;
        // Turns hyphens into underscores, since gtest names allow only letters, digits and
        // underscores.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace cpugauge
