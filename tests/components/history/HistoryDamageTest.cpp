/*
 * Each case damages the history or its place in the test's own empty folder, then tries to save
 * one more run. Save must throw an Exception whose text holds both the case's message and the
 * file's path. Afterwards the test checks whether the file's bytes were kept, frees the filler's
 * room, and checks that the three earlier runs can still be listed or that listing throws. Off
 * Windows, cases that mount a tmpfs are skipped without PrivateMounts, and the mount is detached
 * before the folder goes.
 */
#include "HistoryTestRuns.h"
#include "TempDir.h"
#include "base/Exception.h"
#include "history/HistoryStore.h"
#include "history/SqliteDatabase.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "PrivateMounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace cpugauge {
namespace {

using test::MadeRun;
using test::TempDir;

// Reads the whole file as raw bytes; for a missing file the stream fails and the range is empty,
// so the result is "".
std::string bytesOf(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before this returns.
void writeFile(const std::filesystem::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

#ifndef _WIN32
using test::PrivateMounts;

// A history of three runs in folder, which is a small file system of its own.
void smallFileSystemWithRuns(const std::filesystem::path &folder, const char *size)
{
    // The size comes in as "1m" or "256k" and becomes the option "size=1m". A failing ASSERT
    // returns only from this helper.
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()), 0);
    HistoryStore(folder / "history.sqlite3")
        .Save({MadeRun(1, {1}), MadeRun(2, {2}), MadeRun(3, {3})});
}
#endif

struct DamageCase {
    const char *name;
    // True for cases that mount a tmpfs on the folder; these need PrivateMounts and an unmount at
    // the end.
    bool needsMounts;
    // Damages the history in folder, which is empty.
    std::function<void(const std::filesystem::path &folder)> damage;
    const char *message; // what Save says
    bool readable;       // whether the earlier runs can still be listed
    bool bytesKept;      // whether the file stays exactly as it was
};

// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const DamageCase &c, std::ostream *out)
{
    *out << c.name;
}

class HistoryDamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(HistoryDamageTest, SaysWhatHappenedAndLosesNothing)
{
    const DamageCase &c = GetParam();
    const TempDir dir(std::string("history-damage-") + c.name);
    const auto folder = dir.path() / "cpugauge";
    std::filesystem::create_directories(folder);
#ifndef _WIN32
    // Cases are skipped before any damage is done. A unique_ptr holding nullptr never calls its
    // deleter, so for cases without mounts the unmount below does nothing.
    if (c.needsMounts && !PrivateMounts())
        GTEST_SKIP() << "no mount namespace of our own here";
    // Whatever the test's end, before the folder goes.
    const std::unique_ptr<const char, void (*)(const char *)> unmount(
        c.needsMounts ? folder.c_str() : nullptr,
        [](const char *path) { umount2(path, MNT_DETACH); });
#endif
    const auto file = folder / "history.sqlite3";
    c.damage(folder);
    // Taken after the damage and before Save, so bytesKept compares what Save found with what it
    // left.
    const std::string before = bytesOf(file);

    try {
        // Run 9 must never land; reaching the next line means Save accepted a damaged history.
        HistoryStore(file).Save({MadeRun(9, {9})});
        ADD_FAILURE() << "saved into a damaged history";
    } catch (const Exception &error) {
        // Both checks are substring searches, so the message only has to appear somewhere in the
        // text.
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
    if (c.bytesKept) {
        EXPECT_TRUE(bytesOf(file) == before) << "the file was changed";
    }
    // Room again on the full disk: what was there before is all still there.
    std::error_code readOnly;
    // The error_code overload does not throw, which matters where there is no filler (every case
    // but full-disk) or where the folder is mounted read-only.
    std::filesystem::remove(folder / "filler", readOnly);
    if (c.readable) {
        const auto runs = HistoryStore(file).Runs();
        // Exactly the three runs written before the damage, with run 3 last, shows run 9 was not
        // added.
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs.back().value, 3);
    } else {
        EXPECT_THROW(HistoryStore(file).Runs(), Exception);
    }
}

const DamageCase kDamageCases[] = {
    {"not-sqlite", false,
     [](const std::filesystem::path &folder) {
         writeFile(folder / "history.sqlite3", "my notes, not a database\n");
     },
     "is not a history cpugauge can read", false, true},
    {"corrupt", false,
     [](const std::filesystem::path &folder) {
         const auto file = folder / "history.sqlite3";
         // The WAL is checkpointed and truncated so that the runs live in the main file, where the
         // overwrite below reaches them.
         HistoryStore(file).Save({MadeRun(1, {1}), MadeRun(2, {2}), MadeRun(3, {3})});
         SqliteDatabase(file, SqliteDatabase::Mode::ReadWriteCreate, 1000)
             .Exec("PRAGMA wal_checkpoint(TRUNCATE)");
         // The runs table's first page, overwritten in the file that now holds it.
         std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
         // With 4096-byte pages, offset 4096 is page 2; page 1 sits at offset 0.
         out.seekp(4096);
         out << std::string(4096, '\xff');
     },
     "is not a history cpugauge can read", false, true},
    {"damaged-past-its-first-page", false,
     [](const std::filesystem::path &folder) {
         const auto file = folder / "history.sqlite3";
         std::vector<StoredRun> runs;
         // Forty runs of twenty values each spread the runs table over several leaf pages.
         for (int i = 0; i < 40; ++i)
             runs.push_back(MadeRun(i, std::vector<double>(20, 6.1e6 + i)));
         HistoryStore(file).Save(runs);
         SqliteDatabase db(file, SqliteDatabase::Mode::ReadWriteCreate, 1000);
         db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
         // The runs' first leaf: a new run goes to the last one and never reads it.
         const auto page = db.IntegerOf(
             "SELECT min(pageno) FROM dbstat WHERE name = 'runs' AND pagetype = 'leaf'");
         // Keeps the overwrite off page 1, which holds the database header, and off page 2.
         ASSERT_GT(page, 2);
         std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
         // Page numbers start at 1, so for example page 5 begins at offset 16384.
         out.seekp((page - 1) * 4096);
         out << std::string(4096, '\xff');
     },
     "is not a history cpugauge can read", false, true},
    {"newer-schema", false,
     [](const std::filesystem::path &folder) {
         const auto file = folder / "history.sqlite3";
         HistoryStore(file).Save({MadeRun(1, {1}), MadeRun(2, {2}), MadeRun(3, {3})});
         // The message the test expects names this same schema number, 7.
         SqliteDatabase(file, SqliteDatabase::Mode::ReadWriteCreate, 1000)
             .Exec("PRAGMA user_version = 7");
     },
     "was written by a later version of cpugauge (schema 7", false, true},
    {"another-program", false,
     [](const std::filesystem::path &folder) {
         // A valid SQLite file whose only table is unrelated to runs.
         SqliteDatabase(folder / "history.sqlite3", SqliteDatabase::Mode::ReadWriteCreate, 1000)
             .Exec("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')");
     },
     "is an SQLite database of another program", false, true},
#ifndef _WIN32
    {"read-only-folder", true,
     [](const std::filesystem::path &folder) {
         smallFileSystemWithRuns(folder, "1m");
         // Remounting read-only keeps the runs readable while refusing the write, so this case
         // expects readable and bytesKept.
         ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
     },
     "cannot be written (Read-only file system); the history was left as it was", true, true},
    {"full-disk", true,
     [](const std::filesystem::path &folder) {
         smallFileSystemWithRuns(folder, "256k");
         // Every free block taken.
         const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
         const std::string block(4096, 'x');
         // Writes stop when write returns 0 or -1, once the 256k tmpfs has no block left.
         while (write(fd, block.data(), block.size()) > 0) {
         }
         close(fd);
     },
     "is full; the history was left as it was", true, false},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, HistoryDamageTest, testing::ValuesIn(kDamageCases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             // gtest names may hold only letters, digits and underscores, so
                             // "not-sqlite" becomes "not_sqlite".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace cpugauge
