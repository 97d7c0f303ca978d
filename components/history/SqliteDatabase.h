#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace cpugauge {

// What SQLite said, with its extended result code and the system's error number.
struct SqliteError : std::runtime_error {
    SqliteError(int code, int systemErrno, const std::string &message)
        : std::runtime_error(message), code(code), systemErrno(systemErrno)
    {}
    int code;
    int systemErrno;
};

// A connection to one SQLite file, closed with the object. Every failure throws SqliteError;
// values reach SQL only as bound parameters. A symbolic link anywhere in the file's path is
// refused (links are to be resolved before), and the files SQLite keeps beside it are opened
// without following one.
class SqliteDatabase {
public:
    // Immutable: read-only on a folder no one can write to, where SQLite can make no
    // shared-memory file beside a WAL database.
    enum class Mode { ReadOnly, Immutable, ReadWriteCreate };
    SqliteDatabase(const std::filesystem::path &file, Mode mode, int busyTimeoutMs);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // The file's name as SQLite takes it: in UTF-8 on every system.
    static std::string NameOf(const std::filesystem::path &file);
    // 0 when new files can be made in folder, else the system's error number.
    static int FolderWriteError(const std::filesystem::path &folder);
    // 0 when file opens, for writing or only for reading, as SQLite would open it but without
    // following a link, else the system's error number (SqliteDatabasePosix.cpp,
    // SqliteDatabaseWin.cpp).
    static int OpenError(const std::filesystem::path &file, bool writing);

    void Exec(const char *sql);
    std::int64_t IntegerOf(const char *sql); // the first column of the first row
    // Folds the WAL back into the file and empties it, waiting for no one: what a reader or
    // another writer keeps it from folding stays in the WAL for a later checkpoint.
    void Checkpoint();

    // One prepared statement: bind from 1, step, read columns from 0.
    class Statement {
    public:
        Statement(SqliteDatabase &database, const char *sql);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        void Bind(int index, std::int64_t value);
        void Bind(int index, double value);
        void Bind(int index, std::string_view value);
        bool Step();  // true while there is a row
        void Reset(); // for the next row to bind
        std::int64_t Integer(int column) const;
        double Real(int column) const;
        // Valid until the next Step(), Reset() or the statement's end.
        std::string_view Text(int column) const;

    private:
        SqliteDatabase &database_;
        sqlite3_stmt *statement_ = nullptr;
    };

private:
    SqliteError errorOf(int code) const;
    [[noreturn]] void fail(int code) const;

    sqlite3 *db_ = nullptr;
    std::filesystem::path file_;
    Mode mode_;
    int busyTimeoutMs_;
};

} // namespace cpugauge
