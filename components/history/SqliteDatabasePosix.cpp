/*
 * The POSIX forms of the file checks used to find the cause of a failed open: names pass as the
 * path's own bytes, and failures come back as errno.
 */
#include "history/SqliteDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace cpugauge {

std::string SqliteDatabase::NameOf(const std::filesystem::path &file)
{
    return file.string();
}

int SqliteDatabase::FolderWriteError(const std::filesystem::path &folder)
{
    return ::access(folder.c_str(), W_OK) == 0 ? 0 : errno;
}

int SqliteDatabase::OpenError(const std::filesystem::path &file, bool writing)
{
    // O_NONBLOCK keeps the check from waiting on a FIFO.
    const int fd =
        ::open(file.c_str(), (writing ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace cpugauge
