#include "speed/PluginTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace cpugauge {

namespace {

namespace fs = std::filesystem;

std::string ownerProblem(const fs::path &path, const struct stat &status, uid_t user)
{
    if (status.st_uid != 0 && status.st_uid != user)
        return path.string() + " belongs to user " + std::to_string(status.st_uid) +
               ", neither root nor the running user";
    return {};
}

std::string folderProblem(const fs::path &folder, uid_t user)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return folder.string() + ": " + std::strerror(errno);
    if (std::string problem = ownerProblem(folder, status, user); !problem.empty())
        return problem;
    // Others cannot replace what lies in a sticky folder, such as /tmp.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        return folder.string() + " can be written by others";
    return {};
}

std::string foldersProblem(fs::path folder, uid_t user)
{
    for (;;) {
        if (std::string problem = folderProblem(folder, user); !problem.empty())
            return problem;
        if (folder == folder.root_path())
            return {};
        folder = folder.parent_path();
    }
}

} // namespace

std::string PluginTrustProblem(const fs::path &path)
{
    if (!path.is_absolute())
        return path.string() + " is not an absolute path";
    const uid_t user = ::geteuid();
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error)
        return path.string() + ": " + error.message();

    struct stat status {};
    if (::stat(real.c_str(), &status) != 0)
        return real.string() + ": " + std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return real.string() + " is not a regular file";
    if (std::string problem = ownerProblem(real, status, user); !problem.empty())
        return problem;
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return real.string() + " can be written by others";

    if (std::string problem = foldersProblem(real.parent_path(), user); !problem.empty())
        return problem;
    const fs::path named = path.lexically_normal().parent_path();
    if (named != real.parent_path())
        return foldersProblem(named, user);
    return {};
}

} // namespace cpugauge
