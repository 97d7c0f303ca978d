/*
 * Finds where a history file lies on POSIX systems before SQLite opens it. located() resolves the
 * file's folder through ResolveOwnedPath, then regularFilesOnly() checks the file and the files
 * SQLite keeps beside it with lstat. A read gets no path when the folder or the file is missing,
 * so there is no history; a save gets the path either way.
 */
#include "history/HistoryStore.h"

#include "base/Exception.h"
#include "base/OwnedPathPosix.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace cpugauge {

namespace {

// Whether the file is there; refuses it, or one SQLite keeps beside it, when it is anything but a
// regular file: SQLite would write through a link, and wait for ever on a named pipe.
bool regularFilesOnly(const std::filesystem::path &real, const std::filesystem::path &file)
{
    const std::string left = "; the history was left as it was";
    bool there = true;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat status {};
        // lstat sees a link itself rather than what it points to; only the main file's absence
        // (the empty suffix) means there is no history, while missing side files are normal.
        if (::lstat((real.string() + suffix).c_str(), &status) != 0) {
            if (errno != ENOENT)
                throw Exception(file.string() + suffix + " cannot be opened (" +
                                std::strerror(errno) + ")" + left);
            if (*suffix == '\0')
                there = false;
            continue;
        }
        if (S_ISLNK(status.st_mode))
            throw Exception(file.string() + suffix +
                            " is a symbolic link, which is never followed; it was left as it is");
        if (!S_ISREG(status.st_mode))
            throw Exception(file.string() + suffix +
                            " is not a regular file; it was left as it is");
    }
    return there;
}

} // namespace

std::optional<std::filesystem::path> HistoryStore::located(bool saving) const
{
    std::error_code absoluteError;
    const auto folder = std::filesystem::absolute(file_, absoluteError).parent_path();
    const ResolvedPath resolved = ResolveOwnedPath(folder, FoldersJudged::HoldingLinks);
    if (resolved.error == ENOENT && !saving)
        return std::nullopt;
    if (!resolved.problem.empty()) {
        // A nonzero error means the folder could not be reached; none with a problem means it was
        // refused for who could change it.
        const char *const why =
            resolved.error ? " cannot be opened (" : " lies where others could change it (";
        throw Exception(file_.string() + why + resolved.problem +
                        "); the history was left as it was");
    }
    const std::filesystem::path real = resolved.real / file_.filename();
    // A missing file is still returned when saving, so that SQLite creates it there.
    if (!regularFilesOnly(real, file_) && !saving)
        return std::nullopt;
    return real;
}

} // namespace cpugauge
