#include "history/SqliteDatabase.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace cpugauge {

namespace {

// SQLite's unix VFS opens no file whose -journal name would be longer than its longest path.
bool tooLong(const std::filesystem::path &file)
{
    const sqlite3_vfs *const vfs = sqlite3_vfs_find(nullptr);
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(file, error);
    return vfs && SqliteDatabase::NameOf(error ? file : full).size() +
                          std::string_view("-journal").size() >
                      static_cast<std::size_t>(vfs->mxPathname);
}

// After SQLite could not open or write a file, its error number may be one left over from an
// earlier call, or none: the cause is sought again, by opening what SQLite opens, the way it
// would. 0 when nothing fails.
int realCause(const std::filesystem::path &file, SqliteDatabase::Mode mode)
{
    const bool writing = mode == SqliteDatabase::Mode::ReadWriteCreate;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    for (const char *suffix : {"", "-wal", "-shm"}) {
        if (*suffix && mode == SqliteDatabase::Mode::Immutable)
            break;
        std::filesystem::path name = file;
        name += suffix;
        const int error = SqliteDatabase::OpenError(name, writing);
        if (error == 0)
            continue;
        if (error != ENOENT)
            return error;
        // Missing: the file is made only by a writer; the WAL's files whenever they are needed.
        if (!*suffix && !writing)
            return ENOENT;
        if (const int folderError = SqliteDatabase::FolderWriteError(folder))
            return folderError;
    }
    return 0;
}

// The path as a URI: every byte that could end it or be read as a parameter, escaped.
std::string uriOf(const std::filesystem::path &file)
{
    std::string uri = "file:";
    for (const unsigned char c : SqliteDatabase::NameOf(file)) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}
} // namespace

SqliteDatabase::SqliteDatabase(const std::filesystem::path &file, Mode mode, int busyTimeoutMs)
    : file_(file), mode_(mode), busyTimeoutMs_(busyTimeoutMs)
{
    if (tooLong(file))
        throw SqliteError(SQLITE_CANTOPEN, ENAMETOOLONG, sqlite3_errstr(SQLITE_CANTOPEN));
    int flags = SQLITE_OPEN_READONLY;
    std::string name = NameOf(file);
    if (mode == Mode::ReadWriteCreate)
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (mode == Mode::Immutable) {
        flags |= SQLITE_OPEN_URI;
        name = uriOf(file);
    }
    // One thread at a time uses a connection: SQLite need not lock it on every call, which
    // reading every column of every run would otherwise pay for.
    flags |= SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        const SqliteError error = errorOf(db_ ? sqlite3_extended_errcode(db_) : code);
        sqlite3_close(db_);
        throw error;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Closing need not fold the WAL back into the file: a writer does it with Checkpoint(), which
    // waits for no reader, where closing would.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close(db_);
}

SqliteError SqliteDatabase::errorOf(int code) const
{
    int systemErrno = db_ ? sqlite3_system_errno(db_) : 0;
    if (code == SQLITE_CANTOPEN_SYMLINK)
        systemErrno = ELOOP;
    else if ((code & 0xff) == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_READONLY)
        systemErrno = realCause(file_, mode_);
    return SqliteError(code, systemErrno, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
}

void SqliteDatabase::fail(int code) const
{
    throw errorOf(code);
}

void SqliteDatabase::Checkpoint()
{
    sqlite3_busy_timeout(db_, 0);
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void SqliteDatabase::Exec(const char *sql)
{
    if (const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); code != SQLITE_OK)
        fail(sqlite3_extended_errcode(db_));
}

std::int64_t SqliteDatabase::IntegerOf(const char *sql)
{
    Statement statement(*this, sql);
    return statement.Step() ? statement.Integer(0) : 0;
}

SqliteDatabase::Statement::Statement(SqliteDatabase &database, const char *sql)
    : database_(database)
{
    if (sqlite3_prepare_v2(database_.db_, sql, -1, &statement_, nullptr) != SQLITE_OK)
        database_.fail(sqlite3_extended_errcode(database_.db_));
}

SqliteDatabase::Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

void SqliteDatabase::Statement::Bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK)
        database_.fail(sqlite3_extended_errcode(database_.db_));
}

void SqliteDatabase::Statement::Bind(int index, double value)
{
    if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK)
        database_.fail(sqlite3_extended_errcode(database_.db_));
}

void SqliteDatabase::Statement::Bind(int index, std::string_view value)
{
    if (sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
        database_.fail(sqlite3_extended_errcode(database_.db_));
}

bool SqliteDatabase::Statement::Step()
{
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    database_.fail(sqlite3_extended_errcode(database_.db_));
}

void SqliteDatabase::Statement::Reset()
{
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteDatabase::Statement::Integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double SqliteDatabase::Statement::Real(int column) const
{
    return sqlite3_column_double(statement_, column);
}

std::string_view SqliteDatabase::Statement::Text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
    return text ? std::string_view(
                      text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string_view();
}

} // namespace cpugauge
