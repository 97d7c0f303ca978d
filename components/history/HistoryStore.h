#pragma once

#include "history/StoredRun.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// The history of runs in one SQLite file (WAL, a busy timeout, the schema's version in
// user_version). Each call opens the file and closes it again, so that several programs can keep
// one history. A file it cannot read (not SQLite, damaged, another program's database, a later
// schema) is left exactly as it is: it is never replaced or repaired. The folders on the way may
// be reached through symbolic links that only root or the user could have laid
// (ResolveOwnedPath; on Windows they are left to the profile's access lists); the file and the
// -wal, -shm and -journal files beside it must be regular files, never links.
//
// Failures throw Exception with a message for the user that says what happened to the history.
class HistoryStore {
public:
    explicit HistoryStore(std::filesystem::path file, int busyTimeoutMs = kBusyTimeoutMs);

    const std::filesystem::path &File() const { return file_; }

    // Adds the runs in one transaction, so they are stored whole or not at all; creates the
    // folder and the file when missing and brings an older schema up to date.
    void Save(const std::vector<StoredRun> &runs) const;
    // What Runs() reads of each run; what it leaves out stays as a new StoredRun has it. A long
    // history is mostly samples and fingerprints, which a listing need not read.
    enum class Parts {
        Listed,   // the time, measurement, figure (value and text), doubts and answer
        Compared, // as well the id, samples, measurement version and fingerprint
        Whole,    // every field but the conditions, which are kept, not read back
    };
    // Every run, oldest first; none when there is no history yet. Leaves an older schema as it is.
    // A history in a folder that cannot be written is read as its file holds it; unread, when
    // given, then says why runs in its -wal were left out, if it holds any.
    std::vector<StoredRun> Runs(Parts parts = Parts::Whole, std::string *unread = nullptr) const;

    static constexpr int kSchemaVersion = 4;
    static constexpr int kBusyTimeoutMs = 5000;
    // "cpug", so that another program's SQLite file is told apart from ours.
    static constexpr int kApplicationId = 0x63707567;

private:
    // The file as SQLite is to open it, every link on the way resolved; none when reading finds
    // no history. Throws Exception when the way or what lies there is refused
    // (HistoryStorePosix.cpp, HistoryStoreWin.cpp).
    std::optional<std::filesystem::path> located(bool saving) const;
    std::vector<StoredRun> read(const std::filesystem::path &real, bool immutable,
                                Parts parts) const;

    std::filesystem::path file_;
    int busyTimeoutMs_;
};

} // namespace cpugauge
