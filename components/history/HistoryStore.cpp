#include "history/HistoryStore.h"

#include "base/Exception.h"
#include "history/SqliteDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

namespace cpugauge {

namespace {

// The first schema; later versions change it only through the steps in migrate().
constexpr const char *kSchema1 = R"(
CREATE TABLE runs (
    id INTEGER PRIMARY KEY,
    time_ms INTEGER NOT NULL,
    measurement TEXT NOT NULL,
    value REAL NOT NULL,
    text TEXT NOT NULL,
    elapsed_ms REAL NOT NULL,
    samples TEXT NOT NULL,
    doubts TEXT NOT NULL,
    conditions TEXT NOT NULL,
    version TEXT NOT NULL,
    cpu_vendor TEXT NOT NULL,
    cpu_family TEXT NOT NULL,
    cpu_model TEXT NOT NULL,
    cpu_stepping TEXT NOT NULL,
    microcode TEXT NOT NULL,
    kernel TEXT NOT NULL,
    hypervisor TEXT NOT NULL,
    governor TEXT NOT NULL,
    cpus_allowed TEXT NOT NULL
);
PRAGMA application_id = 1668314471;
PRAGMA user_version = 1;
)";

// Before schema 4 the build and the maths library were kept only inside the Whetstone's
// software ("BUILD; LIBRARY; FEATURES"); the other measurements' runs leave them not known.
const std::string kAfterBuild = "substr(software, instr(software, '; ') + 2)";
const std::string kBuildOfSoftware =
    "CASE WHEN instr(software, '; ') > 0 THEN substr(software, 1, instr(software, '; ') - 1) "
    "ELSE '' END";
const std::string kLibraryOfSoftware = "CASE WHEN instr(software, '; ') > 0 AND instr(" +
                                       kAfterBuild + ", '; ') > 0 THEN substr(" + kAfterBuild +
                                       ", 1, instr(" + kAfterBuild + ", '; ') - 1) ELSE '' END";

// Each step takes the schema from the version before it to its own.
const std::string kMigrations[] = {
    // 2: a measurement's runs are read in time order without scanning every run.
    "CREATE INDEX runs_by_measurement ON runs (measurement, time_ms);"
    "PRAGMA user_version = 2;",
    // 3: the Whetstone's answer, its digest and the software that computed it.
    "ALTER TABLE runs ADD COLUMN answer TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE runs ADD COLUMN digest TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE runs ADD COLUMN software TEXT NOT NULL DEFAULT '';"
    "PRAGMA user_version = 3;",
    // 4: the version of the measured work, and the maths library and the build of every run.
    "ALTER TABLE runs ADD COLUMN measurement_version INTEGER NOT NULL DEFAULT 1;"
    "ALTER TABLE runs ADD COLUMN math_library TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE runs ADD COLUMN build TEXT NOT NULL DEFAULT '';"
    "UPDATE runs SET math_library = " +
        kLibraryOfSoftware + ", build = " + kBuildOfSoftware +
        ";"
        "PRAGMA user_version = 4;",
};
static_assert(std::size(kMigrations) + 1 == HistoryStore::kSchemaVersion);

constexpr const char *kColumns =
    "time_ms, measurement, value, text, elapsed_ms, samples, doubts, version, cpu_vendor, "
    "cpu_family, cpu_model, cpu_stepping, microcode, kernel, hypervisor, governor, cpus_allowed";
// Kept since schema 3; a file of an earlier one, read as it is, has no answers.
constexpr const char *kAnswerColumns = "answer, digest, software";
constexpr int kAnswersSince = 3;
// Kept since schema 4; read from the software before it.
constexpr const char *kSettingColumns = "measurement_version, math_library, build";
const std::string kSettingsOfSoftware = "1, " + kLibraryOfSoftware + ", " + kBuildOfSoftware;
constexpr const char *kNoSettingColumns = "1, '', ''";
constexpr int kSettingsSince = 4;

// Samples as C-locale text, whatever locale the program runs in.
std::string samplesText(const std::vector<double> &samples)
{
    std::string text;
    char buffer[32];
    for (const double sample : samples) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, sample).ptr;
        text.append(text.empty() ? "" : " ").append(buffer, end);
    }
    return text;
}

// Into samples, which keeps its room from one run to the next.
void readSamples(std::string_view text, std::vector<double> &samples)
{
    samples.clear();
    const char *at = text.data();
    const char *const end = at + text.size();
    while (at < end) {
        double value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc())
            break;
        samples.push_back(value);
        at = next + (next < end ? 1 : 0);
    }
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const auto &line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::vector<std::string> split(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The columns of each part of a run (HistoryStore::Parts) as a file of schema `version` holds
// them, in the order its reader below takes them.
std::string listedColumns(int version)
{
    return std::string("time_ms, measurement, value, text, doubts, ") +
           (version >= kAnswersSince ? "answer" : "''");
}

std::string comparedColumns(int version)
{
    return std::string("id, samples, cpu_vendor, cpu_family, cpu_model, cpu_stepping, microcode, "
                       "kernel, hypervisor, governor, cpus_allowed, ") +
           (version >= kSettingsSince  ? std::string(kSettingColumns)
            : version >= kAnswersSince ? kSettingsOfSoftware
                                       : kNoSettingColumns);
}

std::string wholeColumns(int version)
{
    return std::string("elapsed_ms, version, ") +
           (version >= kAnswersSince ? "digest, software" : "'', ''");
}

std::string selectOf(HistoryStore::Parts parts, int version)
{
    std::string columns = listedColumns(version);
    if (parts != HistoryStore::Parts::Listed)
        columns += ", " + comparedColumns(version);
    if (parts == HistoryStore::Parts::Whole)
        columns += ", " + wholeColumns(version);
    // In the order they were kept: HistoryStore::read() puts them in time order.
    return "SELECT " + columns + " FROM runs ORDER BY id";
}

// Each reads its part from `column` on and gives the column after it.
int readListed(const SqliteDatabase::Statement &row, int column, StoredRun &run)
{
    run.timeMs = row.Integer(column++);
    run.measurement = row.Text(column++);
    run.value = row.Real(column++);
    run.text = row.Text(column++);
    run.notes = split(row.Text(column++));
    run.answer = row.Text(column++);
    return column;
}

// samples: room kept from one run to the next.
int readCompared(const SqliteDatabase::Statement &row, int column, std::vector<double> &samples,
                 StoredRun &run)
{
    run.id = row.Integer(column++);
    readSamples(row.Text(column++), samples);
    run.samples = samples; // no room to spare
    Fingerprint &f = run.fingerprint;
    for (std::string *field : {&f.cpuVendor, &f.cpuFamily, &f.cpuModel, &f.cpuStepping,
                               &f.microcode, &f.kernel, &f.hypervisor, &f.governor, &f.cpusAllowed})
        *field = row.Text(column++);
    run.measurementVersion = static_cast<int>(row.Integer(column++));
    f.mathLibrary = row.Text(column++);
    f.build = row.Text(column++);
    return column;
}

int readWhole(const SqliteDatabase::Statement &row, int column, StoredRun &run)
{
    run.elapsedMs = row.Real(column++);
    run.version = row.Text(column++);
    run.digest = row.Text(column++);
    run.software = row.Text(column++);
    return column;
}

// A file that is ours but from a later version, or not ours at all, is refused before anything
// is written to it.
int checkedVersion(SqliteDatabase &db, const std::filesystem::path &file)
{
    // One statement, so one snapshot: another program may be making the file meanwhile.
    SqliteDatabase::Statement header(
        db, "SELECT user_version, application_id, (SELECT count(*) FROM sqlite_schema) "
            "FROM pragma_user_version, pragma_application_id");
    header.Step();
    const auto version = header.Integer(0);
    const auto application = header.Integer(1);
    const auto tables = header.Integer(2);
    if (application != HistoryStore::kApplicationId && (application != 0 || tables != 0))
        throw Exception(file.string() + " is an SQLite database of another program; it was "
                                        "left as it is");
    if (version > HistoryStore::kSchemaVersion)
        throw Exception(file.string() + " was written by a later version of cpugauge (schema " +
                        std::to_string(version) + ", this one knows up to " +
                        std::to_string(HistoryStore::kSchemaVersion) + "); it was left as it is");
    return static_cast<int>(version);
}

// WAL lets readers go on while a run is saved. Switching a new file to it needs the file to
// itself, and SQLite answers "busy" at once rather than wait: two programs making the history at
// the same moment would refuse each other, so the switch is tried again until the timeout.
void switchToWal(SqliteDatabase &db, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        try {
            db.Exec("PRAGMA journal_mode = WAL");
            return;
        } catch (const SqliteError &error) {
            if ((error.code & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A damaged file is refused before anything is written to it: a save that reads only sound pages
// would go through, into a history that can no longer be read whole.
void checkIntact(SqliteDatabase &db)
{
    SqliteDatabase::Statement check(db, "PRAGMA quick_check(1)");
    if (check.Step() && check.Text(0) != "ok")
        throw SqliteError(SQLITE_CORRUPT, 0, sqlite3_errstr(SQLITE_CORRUPT));
}

void migrate(SqliteDatabase &db, const std::filesystem::path &file)
{
    int version = checkedVersion(db, file);
    if (version == 0) {
        db.Exec(kSchema1);
        version = 1;
    }
    for (; version < HistoryStore::kSchemaVersion; ++version)
        db.Exec(kMigrations[version - 1].c_str());
}

// What an SQLite failure means for the user.
Exception explained(const SqliteError &error, const std::filesystem::path &file)
{
    const std::string name = file.string();
    const std::string left = "; the history was left as it was";
    const std::string system =
        error.systemErrno ? std::string(" (") + std::strerror(error.systemErrno) + ")" : "";
    switch (error.code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Exception(name + " is not a history cpugauge can read (" + error.what() +
                         "); it was left as it is: move it away to start a new history");
    case SQLITE_FULL:
        return Exception("the disk holding " + name + " is full" + left);
    case SQLITE_READONLY:
        return Exception(name + " cannot be written" + system + left);
    case SQLITE_CANTOPEN:
        return Exception(name + " cannot be opened" + system + left);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Exception(name + " stayed locked by another program" + left);
    case SQLITE_IOERR:
        if (error.systemErrno == ENOSPC)
            return Exception("the disk holding " + name + " is full" + left);
        return Exception(name + " could not be written or read" + system + left);
    default:
        return Exception(name + ": " + error.what() + left);
    }
}

// Whether a WAL holds anything, when it cannot be read.
bool walHoldsFrames(const std::filesystem::path &real)
{
    std::filesystem::path wal = real;
    wal += "-wal";
    std::error_code error;
    const auto size = std::filesystem::file_size(wal, error);
    return !error && size > 0;
}

} // namespace

HistoryStore::HistoryStore(std::filesystem::path file, int busyTimeoutMs)
    : file_(std::move(file)), busyTimeoutMs_(busyTimeoutMs)
{}

void HistoryStore::Save(const std::vector<StoredRun> &runs) const
{
    std::error_code folderError;
    std::filesystem::create_directories(file_.parent_path(), folderError);
    if (folderError)
        throw Exception("the folder " + file_.parent_path().string() + " cannot be made (" +
                        folderError.message() + "); no history was kept");
    const std::filesystem::path real = located(true).value();
    try {
        SqliteDatabase db(real, SqliteDatabase::Mode::ReadWriteCreate, busyTimeoutMs_);
        // Before the journal mode is set, which writes to the file.
        checkIntact(db);
        checkedVersion(db, file_);
        switchToWal(db, busyTimeoutMs_);
        // NORMAL keeps every committed run through a crash of the program (only a crash of the
        // system may lose the last one).
        db.Exec("PRAGMA synchronous = NORMAL");
        db.Exec("BEGIN IMMEDIATE");
        try {
            migrate(db, file_);
            SqliteDatabase::Statement insert(
                db, (std::string("INSERT INTO runs (") + kColumns + ", " + kAnswerColumns + ", " +
                     kSettingColumns +
                     ", conditions) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                     "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24)")
                        .c_str());
            for (const StoredRun &run : runs) {
                const Fingerprint &f = run.fingerprint;
                insert.Bind(1, run.timeMs);
                insert.Bind(2, run.measurement);
                insert.Bind(3, run.value);
                insert.Bind(4, run.text);
                insert.Bind(5, run.elapsedMs);
                insert.Bind(6, samplesText(run.samples));
                insert.Bind(7, joined(run.notes));
                insert.Bind(8, run.version);
                int column = 9;
                for (const std::string *field :
                     {&f.cpuVendor, &f.cpuFamily, &f.cpuModel, &f.cpuStepping, &f.microcode,
                      &f.kernel, &f.hypervisor, &f.governor, &f.cpusAllowed, &run.answer,
                      &run.digest, &run.software})
                    insert.Bind(column++, *field);
                insert.Bind(column++, std::int64_t{run.measurementVersion});
                insert.Bind(column++, f.mathLibrary);
                insert.Bind(column++, f.build);
                insert.Bind(column, run.conditionsJson);
                insert.Step();
                insert.Reset();
            }
            db.Exec("COMMIT");
        } catch (...) {
            // Nothing of a half-made save stays; a failed rollback is undone by SQLite itself.
            try {
                db.Exec("ROLLBACK");
            } catch (const SqliteError &) {
            }
            throw;
        }
        // The runs go into the file itself, so that a copy of it alone holds them and a reader
        // that cannot use the WAL (a read-only folder) still finds them. It costs a sync of the
        // file; the runs are kept whether or not it can finish.
        db.Checkpoint();
    } catch (const SqliteError &error) {
        throw explained(error, file_);
    }
}

std::vector<StoredRun> HistoryStore::Runs(Parts parts, std::string *unread) const
{
    const auto real = located(false);
    if (!real)
        return {};
    try {
        try {
            return read(*real, false, parts);
        } catch (const SqliteError &error) {
            // A folder no one may write to (a read-only mount): nothing can change the file.
            if ((error.code & 0xff) != SQLITE_CANTOPEN ||
                SqliteDatabase::FolderWriteError(real->parent_path()) == 0)
                throw;
            auto runs = read(*real, true, parts);
            if (unread && walHoldsFrames(*real))
                *unread = file_.string() +
                          "-wal cannot be read where its folder cannot be written; " +
                          "the runs kept in it and not yet in " + file_.string() + " are left out";
            return runs;
        }
    } catch (const SqliteError &error) {
        throw explained(error, file_);
    }
}

std::vector<StoredRun> HistoryStore::read(const std::filesystem::path &real, bool immutable,
                                          Parts parts) const
{
    std::vector<StoredRun> runs;
    SqliteDatabase db(real,
                      immutable ? SqliteDatabase::Mode::Immutable : SqliteDatabase::Mode::ReadOnly,
                      busyTimeoutMs_);
    // One pass reads each page once: a few pages of cache, used again and again, spare the
    // system handing out fresh memory for SQLite's default of 2 MB.
    db.Exec("PRAGMA cache_size = 32");
    db.Exec("BEGIN");
    const int version = checkedVersion(db, file_);
    if (version == 0)
        return runs;
    runs.reserve(static_cast<std::size_t>(db.IntegerOf("SELECT count(*) FROM runs")));
    SqliteDatabase::Statement select(db, selectOf(parts, version).c_str());
    std::vector<double> samples;
    while (select.Step()) {
        StoredRun &run = runs.emplace_back();
        int column = readListed(select, 0, run);
        if (parts != Parts::Listed)
            column = readCompared(select, column, samples, run);
        if (parts == Parts::Whole)
            readWhole(select, column, run);
    }
    // Kept in time order unless a clock was set back. Sorting here, in the rare case it is needed,
    // spares SQLite sorting every column of every run.
    const auto earlier = [](const StoredRun &a, const StoredRun &b) { return a.timeMs < b.timeMs; };
    if (!std::is_sorted(runs.begin(), runs.end(), earlier))
        std::stable_sort(runs.begin(), runs.end(), earlier); // ids stay in order within a time
    return runs;
}

} // namespace cpugauge
