#include "history/HistoryStore.h"
#include "HistoryTestRuns.h"
#include "TempDir.h"
#include "base/Exception.h"
#include "history/SqliteDatabase.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace cpugauge {
namespace {

using test::MadeRun;
using test::TempDir;

TEST(HistoryStoreTest, KeepsEveryFieldOfARunOldestFirst)
{
    const TempDir dir("history-round-trip");
    const HistoryStore store(dir.path() / "state" / "cpugauge" / "history.sqlite3");
    EXPECT_TRUE(store.Runs().empty()); // no file yet

    StoredRun later = MadeRun(200, {6.5e6, 6.25e6, 7.125e6}, {"it had the processor for 51 %"});
    later.fingerprint.microcode = "0x1";
    later.conditionsJson = R"({"own_cpu_percent":51})";
    later.answer = "wrong";
    later.digest = "0123456789abcdef";
    later.software = "cpugauge 1.0.0.0 build 1; glibc 2.36; fma";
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
    EXPECT_TRUE(back.Noted());
    EXPECT_FALSE(runs[0].Noted());

    SqliteDatabase db(store.File(), SqliteDatabase::Mode::ReadOnly, 1000);
    EXPECT_EQ(db.IntegerOf("PRAGMA user_version"), HistoryStore::kSchemaVersion);
    SqliteDatabase::Statement mode(db, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "wal");
    SqliteDatabase::Statement conditions(db, "SELECT conditions FROM runs WHERE value > 1e6");
    ASSERT_TRUE(conditions.Step());
    EXPECT_EQ(conditions.Text(0), later.conditionsJson);
}

TEST(HistoryStoreTest, SamplesSurviveADecimalCommaLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    const TempDir dir("history-locale");
    const HistoryStore store(dir.path() / "history.sqlite3");
    store.Save({MadeRun(1, {1.5, 2.25})});
    const auto samples = store.Runs().at(0).samples;
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(samples, (std::vector<double>{1.5, 2.25}));
}

// A history written by the first version of the schema.
TEST(HistoryStoreTest, BringsTheFirstSchemaUpToDateAndKeepsItsRuns)
{
    const TempDir dir("history-migration");
    const auto file = dir.path() / "history.sqlite3";
    {
        SqliteDatabase db(file, SqliteDatabase::Mode::ReadWriteCreate, 1000);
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
    ASSERT_EQ(store.Runs().size(), 1u); // read as it is
    store.Save({MadeRun(6, {7e6})});

    const auto runs = store.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].measurement, "speed");
    EXPECT_EQ(runs[0].value, 5600);
    EXPECT_EQ(runs[0].fingerprint.cpuVendor, "AuthenticAMD");
    EXPECT_EQ(runs[0].answer, "");
    SqliteDatabase db(file, SqliteDatabase::Mode::ReadOnly, 1000);
    EXPECT_EQ(db.IntegerOf("PRAGMA user_version"), 3);
    EXPECT_EQ(db.IntegerOf("SELECT count(*) FROM sqlite_schema WHERE name = "
                           "'runs_by_measurement'"),
              1);
    EXPECT_EQ(db.IntegerOf("SELECT count(*) FROM pragma_table_info('runs') WHERE name IN "
                           "('answer', 'digest', 'software')"),
              3);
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
    std::filesystem::copy_file(file, dir.path() / "copy" / "history.sqlite3");
    EXPECT_EQ(HistoryStore(dir.path() / "copy" / "history.sqlite3").Runs().size(), 3u);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "history.sqlite3-wal"), 0u);

    SqliteDatabase reader(file, SqliteDatabase::Mode::ReadOnly, 1000);
    reader.Exec("BEGIN");
    EXPECT_EQ(reader.IntegerOf("SELECT count(*) FROM runs"), 3);
    EXPECT_NO_THROW(store.Save({MadeRun(9, {9})}));
    EXPECT_EQ(reader.IntegerOf("SELECT count(*) FROM runs"), 3);
    reader.Exec("COMMIT");
    EXPECT_EQ(store.Runs().size(), 4u);
}

// Saves runs one by one until it is killed; the parent counts.
[[noreturn]] void saveForever(const std::filesystem::path &file)
{
    const HistoryStore store(file);
    for (std::int64_t i = 0;; ++i)
        store.Save({MadeRun(i, std::vector<double>(50, 6.1e6))});
}

std::size_t countRuns(const std::filesystem::path &file)
{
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
        const std::size_t before = countRuns(file);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0)
            saveForever(file);
        // Killed while saving: it does nothing else.
        while (countRuns(file) < before + 20)
            usleep(1000);
        const std::size_t seen = countRuns(file);
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        SqliteDatabase db(file, SqliteDatabase::Mode::ReadWriteCreate, 1000);
        SqliteDatabase::Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.Text(0), "ok");
        const auto runs = HistoryStore(file).Runs();
        EXPECT_GE(runs.size(), seen);
        for (const StoredRun &run : runs)
            EXPECT_EQ(run.samples.size(), 50u); // no run half kept
    }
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
                    HistoryStore(file).Save({MadeRun(i, {1.0 * i}, {}, measurement)});
                } catch (const Exception &error) {
                    std::fprintf(stderr, "%s save %d: %s\n", measurement, i, error.what());
                    ++failures;
                }
            }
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
    ASSERT_EQ(runs.size(), 2u * kEach);
    for (const char *measurement : {"speed", "whetstone"})
        EXPECT_EQ(
            std::count_if(runs.begin(), runs.end(),
                          [&](const StoredRun &run) { return run.measurement == measurement; }),
            kEach);
}

} // namespace
} // namespace cpugauge
