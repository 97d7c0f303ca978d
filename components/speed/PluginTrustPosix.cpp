#include "speed/PluginTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace cpugauge {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path.
constexpr int kMaxHops = 40;

std::string ownerProblem(const fs::path &path, const struct stat &status, uid_t user)
{
    if (status.st_uid != 0 && status.st_uid != user)
        return path.string() + " belongs to user " + std::to_string(status.st_uid) +
               ", neither root nor the running user";
    return {};
}

std::string folderProblem(const fs::path &folder, const struct stat &status, uid_t user)
{
    if (std::string problem = ownerProblem(folder, status, user); !problem.empty())
        return problem;
    // Others cannot replace what lies in a sticky folder, such as /tmp.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        return folder.string() + " can be written by others";
    return {};
}

// The names in path, last first, for taking from the back.
void pushNames(const fs::path &path, std::vector<std::string> &names)
{
    std::vector<std::string> ahead;
    for (const auto &name : path.relative_path())
        ahead.push_back(name.string());
    names.insert(names.end(), ahead.rbegin(), ahead.rend());
}

} // namespace

std::string PluginTrustProblem(const fs::path &path, TrustedFile &checked)
{
    if (!path.is_absolute())
        return path.string() + " is not an absolute path";
    const uid_t user = ::geteuid();

    // Walks the path name by name from the root, the way the kernel would, but judging every
    // folder it enters and every link before following it: a link is only as safe as the folder
    // it lies in, and the folder it leads to is judged in its turn.
    fs::path reached = "/";
    struct stat status {};
    if (::lstat("/", &status) != 0)
        return std::string("/: ") + std::strerror(errno);
    if (std::string problem = folderProblem(reached, status, user); !problem.empty())
        return problem;
    std::vector<std::string> names;
    pushNames(path, names);
    int hops = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // What was reached holds no links, so its parent is the real one.
            reached = reached.parent_path();
            continue;
        }
        const fs::path next = reached / name;
        if (::lstat(next.c_str(), &status) != 0)
            return next.string() + ": " + std::strerror(errno);
        if (S_ISLNK(status.st_mode)) {
            if (++hops > kMaxHops)
                return path.string() + ": too many levels of symbolic links";
            if (std::string problem = ownerProblem(next, status, user); !problem.empty())
                return problem;
            std::error_code error;
            const fs::path target = fs::read_symlink(next, error);
            if (error)
                return next.string() + ": " + error.message();
            if (target.is_absolute())
                reached = "/";
            pushNames(target, names);
            continue;
        }
        if (names.empty()) {
            if (!S_ISREG(status.st_mode))
                return next.string() + " is not a regular file";
            if (std::string problem = ownerProblem(next, status, user); !problem.empty())
                return problem;
            if (status.st_mode & (S_IWGRP | S_IWOTH))
                return next.string() + " can be written by others";
            checked = {next, static_cast<std::uint64_t>(status.st_dev),
                       static_cast<std::uint64_t>(status.st_ino)};
            return {};
        }
        if (!S_ISDIR(status.st_mode))
            return next.string() + " is not a folder";
        if (std::string problem = folderProblem(next, status, user); !problem.empty())
            return problem;
        reached = next;
    }
    return path.string() + " is not a regular file";
}

} // namespace cpugauge
