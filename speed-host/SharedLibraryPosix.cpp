#include "speed-host/SharedLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cpugauge {

namespace {
std::string lastError(const char *fallback)
{
    const char *reason = dlerror();
    return reason ? reason : fallback;
}
} // namespace

SharedLibrary::~SharedLibrary()
{
    Close();
}

bool SharedLibrary::Open(const std::filesystem::path &path)
{
    Close();
    // A name with a slash in it: dlopen never searches the current folder or the environment.
    if (!path.is_absolute()) {
        error_ = "not an absolute path";
        return false;
    }
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        error_ = lastError("cannot be loaded");
    return handle_ != nullptr;
}

bool SharedLibrary::OpenChecked(const TrustedFile &file)
{
    Close();
    if (!file.path.is_absolute()) {
        error_ = "not an absolute path";
        return false;
    }
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error_ = file.path.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || static_cast<std::uint64_t>(status.st_dev) != file.device ||
        static_cast<std::uint64_t>(status.st_ino) != file.inode) {
        ::close(fd);
        error_ = file.path.string() + " is no longer the file that was checked";
        return false;
    }
    // The loader opens the descriptor's own file through /proc, whatever lies at the path by
    // now; checking the path again before and after loading would leave a moment between.
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    handle_ = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = lastError("cannot be loaded");
        // The loader names the descriptor; the reader wants the file.
        if (const auto at = error_.find(byDescriptor); at != std::string::npos)
            error_.replace(at, byDescriptor.size(), file.path.string());
    }
    ::close(fd);
    if (handle_) {
        loadedAs_ = byDescriptor;
        path_ = file.path;
    }
    return handle_ != nullptr;
}

void *SharedLibrary::Symbol(const char *name)
{
    if (!handle_)
        return nullptr;
    dlerror();
    void *symbol = dlsym(handle_, name);
    if (!symbol) {
        error_ = lastError("no such symbol");
        if (!loadedAs_.empty() && error_.starts_with(loadedAs_))
            error_.replace(0, loadedAs_.size(), path_.string());
    }
    return symbol;
}

void SharedLibrary::Close()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    loadedAs_.clear();
    path_.clear();
}

} // namespace cpugauge
