#include "history/HistoryStore.h"

#include "base/Exception.h"
#include "base/SystemMessageWin.h"

#include <windows.h>

namespace cpugauge {

namespace {

// Whether the file is there; refuses it, or one SQLite keeps beside it, when it is anything but a
// regular file: SQLite would write through a symbolic link or a junction.
bool regularFilesOnly(const std::filesystem::path &real, const std::filesystem::path &file)
{
    const std::string left = "; the history was left as it was";
    bool there = true;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::path name = real;
        name += suffix;
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                throw Exception(file.string() + suffix + " cannot be opened (" +
                                SystemMessage(error) + ")" + left);
            if (*suffix == '\0')
                there = false;
            continue;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            throw Exception(file.string() + suffix +
                            " is a symbolic link, which is never followed; it was left as it is");
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            throw Exception(file.string() + suffix +
                            " is not a regular file; it was left as it is");
    }
    return there;
}

} // namespace

// The folders on the way are not judged here: a history lies in the user's own profile, which
// Windows's access lists keep from other users, and links there are the user's or an
// administrator's.
std::optional<std::filesystem::path> HistoryStore::located(bool saving) const
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::absolute(file_, error);
    if (error)
        throw Exception(file_.string() + " cannot be opened (" + error.message() +
                        "); the history was left as it was");
    if (!regularFilesOnly(real, file_) && !saving)
        return std::nullopt;
    return real;
}

} // namespace cpugauge
