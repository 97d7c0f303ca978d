/*
 * Tests the SQLite-backed run history through HistoryStore. It covers saving runs and reading them
 * back whole or in parts, bringing files of older schemas up to date, and keeping saves in the
 * main file rather than its WAL. On systems other than Windows it also checks that a killed writer
 * loses nothing and that two writers at once both succeed. Each test works in its own TempDir.
 * Where the store's API cannot show something, a raw SqliteDatabase checks the file beside it. The
 * fork-based tests save from child processes and count the runs from the parent.
 */
#include "history/HistoryStore.h"
#include "HistoryTestRuns.h"
#include "TempDir.h"
#include "base/Exception.h"
#include "history/SqliteDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <tuple>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace cpugauge {
namespace {

using test::MadeRun;
using test::TempDir;

TEST(HistoryStoreTest, KeepsEveryFieldOfARunOldestFirst)
{
    const TempDir dir("history-round-trip");
    // The store is made for a path whose folders do not exist yet, and the empty result comes
    // before any Save. The saves below succeed and are read back, so Save made the folders and the
    // file.
    const HistoryStore store(dir.path() / "state" / "cpugauge" / "history.sqlite3");
    EXPECT_TRUE(store.Runs().empty()); // no file yet

    // MadeRun sets value to the sample at the middle position, here 6.25e6, and the time to 200 s,
    // later than the two runs saved after it.
    StoredRun later = MadeRun(200, {6.5e6, 6.25e6, 7.125e6}, {"it had the processor for 51 %"});
    later.fingerprint.microcode = "0x1";
    later.conditionsJson = R"({"own_cpu_percent":51})";
    later.answer = "wrong";
    later.digest = "0123456789abcdef";
    later.software = "cpugauge 1.0.0.0 build 1; glibc 2.36; fma";
    // These are saved after `later`, yet read back before it, because Runs orders by time: 100,000
    // ms comes before 200,000 ms. The two runs of equal time come back in the order they were
    // saved.
    store.Save({later});
    store.Save({MadeRun(100, {5600}, {}, "speed"), MadeRun(100, {6}, {}, "cpu")});

    const auto runs = store.Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].measurement, "speed");
    EXPECT_EQ(runs[1].measurement, "cpu");
    const StoredRun &back = runs[2];
    EXPECT_EQ(back.timeMs, later.timeMs);
    EXPECT_EQ(back.measurement, "whetstone");
    EXPECT_EQ(back.value, later.value);
    EXPECT_EQ(back.text, later.text);
    EXPECT_EQ(back.elapsedMs, later.elapsedMs);
    EXPECT_EQ(back.samples, later.samples);
    EXPECT_EQ(back.notes, later.notes);
    EXPECT_EQ(back.version, later.version);
    EXPECT_EQ(back.fingerprint, later.fingerprint);
    EXPECT_EQ(std::vector({back.answer, back.digest, back.software}),
              std::vector({later.answer, later.digest, later.software}));
    // Noted is true for the run saved with a note and false for the speed run saved with none.
    EXPECT_TRUE(back.Noted());
    EXPECT_FALSE(runs[0].Noted());

    // The raw database shows what the store's API does not: the schema version stamped in
    // user_version, WAL journaling, and the conditions text stored as given.
    SqliteDatabase db(store.File(), SqliteDatabase::Mode::ReadOnly, 1000);
    EXPECT_EQ(db.IntegerOf("PRAGMA user_version"), HistoryStore::kSchemaVersion);
    SqliteDatabase::Statement mode(db, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "wal");
    // Only the run saved as `later` has a value above 1e6; the other two are 5600 and 6.
    SqliteDatabase::Statement conditions(db, "SELECT conditions FROM runs WHERE value > 1e6");
    ASSERT_TRUE(conditions.Step());
    EXPECT_EQ(conditions.Text(0), later.conditionsJson);
}

TEST(HistoryStoreTest, SamplesSurviveADecimalCommaLocale)
{
    // setlocale returns null when the locale is not installed, so the test is skipped rather than
    // run in the C locale, where it would prove nothing.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    const TempDir dir("history-locale");
    const HistoryStore store(dir.path() / "history.sqlite3");
    // The first schema below keeps samples in a TEXT column, and this save and read both run with
    // a comma as the decimal mark.
    store.Save({MadeRun(1, {1.5, 2.25})});
    const auto samples = store.Runs().at(0).samples;
    // The C locale is put back before the comparison, so later tests in the same process do not
    // inherit de_DE.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(samples, (std::vector<double>{1.5, 2.25}));
}

struct PartsCase {
    const char *name;
    HistoryStore::Parts parts;
};

// Googletest calls this to print a parameter, so failures and listings show the case name rather
// than the struct's raw bytes.
void PrintTo(const PartsCase &c, std::ostream *out)
{
    *out << c.name;
}

// Every field of a run, to compare whole.
auto fieldsOf(const StoredRun &r)
{
    // std::tuple compares element by element, so one EXPECT_EQ checks all fifteen fields.
    return std::make_tuple(r.id, r.timeMs, r.measurement, r.value, r.text, r.elapsedMs, r.samples,
                           r.notes, r.conditionsJson, r.version, r.measurementVersion,
                           r.fingerprint, r.answer, r.digest, r.software);
}

class HistoryPartsTest : public testing::TestWithParam<PartsCase> {};

// Each part holds what it says and no more: what is left out stays as a new run has it.
TEST_P(HistoryPartsTest, ReadsThePartsAskedAndLeavesTheRest)
{
    using Parts = HistoryStore::Parts;
    const Parts parts = GetParam().parts;
    const TempDir dir("history-parts");
    const HistoryStore store(dir.path() / "history.sqlite3");
    StoredRun saved = MadeRun(300, {6.5e6, 6.25e6, 7.125e6}, {"busy", "hot"});
    saved.measurementVersion = 2;
    saved.answer = "wrong";
    saved.digest = "0123456789abcdef";
    saved.software = "cpugauge 1.0.0.0 build 1; glibc 2.36; fma";
    store.Save({saved});

    StoredRun expected = saved;
    // The first row saved to a new file gets id 1.
    expected.id = 1;
    // Conditions are expected empty for every Parts value, Whole included, so none of these reads
    // loads them; the first test reads them with SQL instead.
    expected.conditionsJson = "";
    const StoredRun none;
    // Listed is the narrowest part. Besides what Compared drops, it also leaves id, samples,
    // measurement version and fingerprint as a default StoredRun has them.
    if (parts == Parts::Listed) {
        expected.id = none.id;
        expected.samples = none.samples;
        expected.measurementVersion = none.measurementVersion;
        expected.fingerprint = none.fingerprint;
    }
    // Listed and Compared both leave elapsed time, version, digest and software at their defaults;
    // only Whole reads them.
    if (parts != Parts::Whole) {
        expected.elapsedMs = none.elapsedMs;
        expected.version = none.version;
        expected.digest = none.digest;
        expected.software = none.software;
    }
    const auto runs = store.Runs(parts);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(fieldsOf(runs[0]), fieldsOf(expected));
}

// The name generator labels each instance listed, compared or whole instead of by index.
INSTANTIATE_TEST_SUITE_P(Parts, HistoryPartsTest,
                         testing::Values(PartsCase{"listed", HistoryStore::Parts::Listed},
                                         PartsCase{"compared", HistoryStore::Parts::Compared},
                                         PartsCase{"whole", HistoryStore::Parts::Whole}),
                         [](const auto &info) { return std::string(info.param.name); });

// A history written by the first version of the schema.
TEST(HistoryStoreTest, BringsTheFirstSchemaUpToDateAndKeepsItsRuns)
{
    const TempDir dir("history-migration");
    const auto file = dir.path() / "history.sqlite3";
    {
        SqliteDatabase db(file, SqliteDatabase::Mode::ReadWriteCreate, 1000);
        // Builds a schema version 1 file by hand. Notes are still in a column called doubts, and
        // there are no answer, digest or software columns.
        db.Exec(R"(
CREATE TABLE runs (id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, measurement TEXT NOT NULL,
    value REAL NOT NULL, text TEXT NOT NULL, elapsed_ms REAL NOT NULL, samples TEXT NOT NULL,
    doubts TEXT NOT NULL, conditions TEXT NOT NULL, version TEXT NOT NULL,
    cpu_vendor TEXT NOT NULL, cpu_family TEXT NOT NULL, cpu_model TEXT NOT NULL,
    cpu_stepping TEXT NOT NULL, microcode TEXT NOT NULL, kernel TEXT NOT NULL,
    hypervisor TEXT NOT NULL, governor TEXT NOT NULL, cpus_allowed TEXT NOT NULL);
INSERT INTO runs VALUES (1, 5000, 'speed', 5600, '56.00', 3.5, '5600', '', '{}', '1.0.0.0',
    'AuthenticAMD', '26', '2', '0', '', '6.1.0-17-amd64', '', '', '0-1');
PRAGMA application_id = 1668314471;
PRAGMA user_version = 1;)");
    }
    const HistoryStore store(file);
    // Every Parts value reads the old file as it is, before anything has migrated it.
    for (const auto parts :
         {HistoryStore::Parts::Listed, HistoryStore::Parts::Compared, HistoryStore::Parts::Whole})
        ASSERT_EQ(store.Runs(parts).size(), 1u); // read as it is
    // The first Save migrates the file to kSchemaVersion, as the user_version read below shows.
    store.Save({MadeRun(6, {7e6})});

    const auto runs = store.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].measurement, "speed");
    EXPECT_EQ(runs[0].value, 5600);
    EXPECT_EQ(runs[0].fingerprint.cpuVendor, "AuthenticAMD");
    // The row from the old file reads back with an empty answer, since it never had that column.
    EXPECT_EQ(runs[0].answer, "");
    SqliteDatabase db(file, SqliteDatabase::Mode::ReadOnly, 1000);
    EXPECT_EQ(db.IntegerOf("PRAGMA user_version"), HistoryStore::kSchemaVersion);
    // Migration also adds a schema object named runs_by_measurement.
    EXPECT_EQ(db.IntegerOf("SELECT count(*) FROM sqlite_schema WHERE name = "
                           "'runs_by_measurement'"),
              1);
    EXPECT_EQ(db.IntegerOf("SELECT count(*) FROM pragma_table_info('runs') WHERE name IN "
                           "('answer', 'digest', 'software')"),
              3);
}

// Before the build and the maths library had columns, they were kept in the Whetstone's
// software only. Read as it is and after its migration, a file of that time gives the same.
TEST(HistoryStoreTest, TheThirdSchemaGivesItsBuildAndMathsLibrary)
{
    const TempDir dir("history-migration-3");
    const auto file = dir.path() / "history.sqlite3";
    {
        const HistoryStore store(file);
        // A current file is made first, then turned back by hand to look like version 3. The build
        // and maths library go into the whetstone run's software text, and their columns and
        // measurement_version are dropped.
        store.Save({MadeRun(1, {6e6}), MadeRun(2, {56}, {}, "speed")});
        SqliteDatabase db(file, SqliteDatabase::Mode::ReadWriteCreate, 1000);
        db.Exec("UPDATE runs SET software = 'cpugauge 1.0.0.0 GNU 12.2.0 build 3f2a; glibc 2.36; "
                "avx fma' WHERE measurement = 'whetstone';"
                "ALTER TABLE runs DROP COLUMN measurement_version;"
                "ALTER TABLE runs DROP COLUMN math_library; ALTER TABLE runs DROP COLUMN build;"
                "PRAGMA user_version = 3;");
    }
    const HistoryStore store(file);
    // The same checks run twice, first on the version-3 file as read, then after migration, so
    // both paths must give the same fields.
    for (const bool migrated : {false, true}) {
        // Saving no runs at all is enough to migrate the file.
        if (migrated)
            store.Save({});
        const auto runs = store.Runs(HistoryStore::Parts::Compared);
        ASSERT_EQ(runs.size(), 2u);
        // The build is the software text before its first "; ", and the maths library is the part
        // after it, up to the next one.
        EXPECT_EQ(runs[0].fingerprint.build, "cpugauge 1.0.0.0 GNU 12.2.0 build 3f2a") << migrated;
        EXPECT_EQ(runs[0].fingerprint.mathLibrary, "glibc 2.36") << migrated;
        // A row from before the measurement_version column reads as version 1.
        EXPECT_EQ(runs[0].measurementVersion, 1) << migrated;
        EXPECT_EQ(runs[1].fingerprint.build, "") << migrated; // not known
        EXPECT_EQ(runs[1].fingerprint.mathLibrary, "") << migrated;
    }
    SqliteDatabase db(file, SqliteDatabase::Mode::ReadOnly, 1000);
    EXPECT_EQ(db.IntegerOf("PRAGMA user_version"), HistoryStore::kSchemaVersion);
}

// What was saved is in the file itself, not only in its -wal beside it: a copy of the file alone
// holds every run. A reader in the middle of its read keeps the WAL from being folded back
// whole; the save that could not fold it is kept all the same.
TEST(HistoryStoreTest, TheFileAloneHoldsWhatWasSaved)
{
    const TempDir dir("history-checkpoint");
    const auto file = dir.path() / "history.sqlite3";
    const HistoryStore store(file);
    for (int i = 0; i < 3; ++i)
        store.Save({MadeRun(i, {1.0 * i})});
    std::filesystem::create_directory(dir.path() / "copy");
    // Only the main file is copied, without its -wal, yet the copy must still hold all three runs.
    std::filesystem::copy_file(file, dir.path() / "copy" / "history.sqlite3");
    EXPECT_EQ(HistoryStore(dir.path() / "copy" / "history.sqlite3").Runs().size(), 3u);
    // An empty -wal after the saves shows that they folded the WAL back into the main file and
    // truncated it.
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "history.sqlite3-wal"), 0u);

    SqliteDatabase reader(file, SqliteDatabase::Mode::ReadOnly, 1000);
    // BEGIN followed by a read opens a read transaction whose snapshot pins the WAL, so the next
    // save cannot fold it back whole.
    reader.Exec("BEGIN");
    EXPECT_EQ(reader.IntegerOf("SELECT count(*) FROM runs"), 3);
    // The save must still succeed when the fold cannot finish.
    EXPECT_NO_THROW(store.Save({MadeRun(9, {9})}));
    // The open read still sees its snapshot of three runs.
    EXPECT_EQ(reader.IntegerOf("SELECT count(*) FROM runs"), 3);
    reader.Exec("COMMIT");
    // After COMMIT, a new read finds the fourth run.
    EXPECT_EQ(store.Runs().size(), 4u);
}

// A folder named in letters beyond ASCII, as a user's own name makes the profile's.
TEST(HistoryStoreTest, KeepsTheRunsInAFolderNamedInAnyLetters)
{
    const TempDir dir("history-letters");
    // The folder name holds letters beyond ASCII, given as UTF-8, and the path must carry it
    // unchanged to the file system.
    const auto folder = dir.path() / std::filesystem::path(u8"J\u00f6rg \u00c5se \u4e2d");
    const HistoryStore store(folder / "history.sqlite3");
    store.Save({MadeRun(1, {1.5})});
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "history.sqlite3"));
    // dir holds just this one entry, so the folder was not also made under another spelling of its
    // name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    ASSERT_EQ(store.Runs().size(), 1u);
    EXPECT_EQ(store.Runs()[0].samples, std::vector<double>{1.5});
}

#ifndef _WIN32
// Saves runs one by one until it is killed; the parent counts.
[[noreturn]] void saveForever(const std::filesystem::path &file)
{
    const HistoryStore store(file);
    // Each run has 50 equal samples, the count the parent checks to tell whether a run was only
    // half kept.
    for (std::int64_t i = 0;; ++i)
        store.Save({MadeRun(i, std::vector<double>(50, 6.1e6))});
}

std::size_t countRuns(const std::filesystem::path &file)
{
    // Each call opens a new store, so the count sees whatever the child process has committed so
    // far.
    try {
        return HistoryStore(file).Runs().size();
    } catch (const Exception &) {
        return 0; // not made yet
    }
}

TEST(HistoryStoreTest, AKillInTheMiddleOfASaveLosesNothingSavedBefore)
{
    const TempDir dir("history-kill");
    const auto file = dir.path() / "history.sqlite3";
    for (int round = 0; round < 3; ++round) {
        // before carries over the runs kept in earlier rounds, so each round waits for 20 new
        // ones.
        const std::size_t before = countRuns(file);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        // The child never returns from saveForever, so only the parent goes on past this point.
        if (child == 0)
            saveForever(file);
        // Killed while saving: it does nothing else.
        while (countRuns(file) < before + 20)
            usleep(1000);
        // These runs are counted before the kill, so each was fully saved and at least this many
        // must survive it.
        const std::size_t seen = countRuns(file);
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        // The integrity check runs on the file as the killed process left it, before any store
        // opens it again.
        SqliteDatabase db(file, SqliteDatabase::Mode::ReadWriteCreate, 1000);
        SqliteDatabase::Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.Text(0), "ok");
        const auto runs = HistoryStore(file).Runs();
        EXPECT_GE(runs.size(), seen);
        for (const StoredRun &run : runs)
            EXPECT_EQ(run.samples.size(), 50u); // no run half kept
    }
    // After three kills, the file still accepts a new save.
    EXPECT_NO_THROW(HistoryStore(file).Save({MadeRun(1, {1})}));
}

TEST(HistoryStoreTest, TwoProcessesSavingAtOnceKeepEveryRun)
{
    const TempDir dir("history-two");
    const auto file = dir.path() / "history.sqlite3";
    constexpr int kEach = 150;
    std::vector<pid_t> children;
    for (const char *measurement : {"speed", "whetstone"}) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                try {
                    // A new HistoryStore is opened for every save, so the two processes keep
                    // meeting on the same file.
                    HistoryStore(file).Save({MadeRun(i, {1.0 * i}, {}, measurement)});
                } catch (const Exception &error) {
                    std::fprintf(stderr, "%s save %d: %s\n", measurement, i, error.what());
                    ++failures;
                }
            }
            // _exit ends the forked child without running exit handlers or static destructors, and
            // its status tells the parent whether any save threw.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto runs = HistoryStore(file).Runs();
    // 2 × 150 = 300 runs, so no save from either process was lost.
    ASSERT_EQ(runs.size(), 2u * kEach);
    for (const char *measurement : {"speed", "whetstone"})
        EXPECT_EQ(
            std::count_if(runs.begin(), runs.end(),
                          [&](const StoredRun &run) { return run.measurement == measurement; }),
            kEach);
}
#endif

} // namespace
} // namespace cpugauge
