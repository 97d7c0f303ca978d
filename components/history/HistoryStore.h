#pragma once

#include "history/StoredRun.h"

#include <filesystem>
#include <vector>

namespace cpugauge {

// The history of runs in one SQLite file (WAL, a busy timeout, the schema's version in
// user_version). Each call opens the file and closes it again, so that several programs can keep
// one history. A file it cannot read (not SQLite, damaged, another program's database, a later
// schema) is left exactly as it is: it is never replaced or repaired.
//
// Failures throw Exception with a message for the user that says what happened to the history.
class HistoryStore {
public:
    explicit HistoryStore(std::filesystem::path file, int busyTimeoutMs = kBusyTimeoutMs);

    const std::filesystem::path &File() const { return file_; }

    // Adds the runs in one transaction, so they are stored whole or not at all; creates the
    // folder and the file when missing and brings an older schema up to date.
    void Save(const std::vector<StoredRun> &runs) const;
    // Every run, oldest first; none when there is no history yet. Leaves an older schema as it is.
    std::vector<StoredRun> Runs() const;

    static constexpr int kSchemaVersion = 3;
    static constexpr int kBusyTimeoutMs = 5000;
    // "cpug", so that another program's SQLite file is told apart from ours.
    static constexpr int kApplicationId = 0x63707567;

private:
    std::vector<StoredRun> read(bool immutable) const;

    std::filesystem::path file_;
    int busyTimeoutMs_;
};

} // namespace cpugauge
