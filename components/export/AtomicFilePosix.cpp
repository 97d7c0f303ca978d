#include "export/AtomicFile.h"

#include "export/NotRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace cpugauge {

namespace {

[[noreturn]] void fail(int error, const std::filesystem::path &path)
{
    throw std::system_error(error, std::generic_category(), path.string());
}

bool writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno != EINTR)
            return false;
        if (written > 0)
            content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

NotRegularFile kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return NotRegularFile::Link;
    if (S_ISDIR(mode))
        return NotRegularFile::Folder;
    if (S_ISFIFO(mode))
        return NotRegularFile::NamedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return NotRegularFile::Device;
    if (S_ISSOCK(mode))
        return NotRegularFile::Socket;
    return NotRegularFile::Other;
}

// Only a regular file is replaced, or a name that is free; a link is judged as itself, not by
// where it leads, since the rename would replace the link.
void refuseAllButARegularFile(const std::filesystem::path &path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT)
            fail(errno, path);
        return;
    }
    if (!S_ISREG(status.st_mode))
        throw NotRegularFileError(kindOf(status.st_mode), path.string());
}

} // namespace

void ReplaceFileAtomically(const std::filesystem::path &path, std::string_view content)
{
    refuseAllButARegularFile(path);
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        fail(errno, path);
    // fsync before rename: after a crash the name must not point at a file the disk never got.
    const bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        fail(error, path);
    }
}

} // namespace cpugauge
