/*
 * Walks an absolute path one name at a time from "/", using lstat so that links are seen rather
 * than followed. Each link's owner is checked, and so is the folder holding it when the caller
 * asks, before the link's target names are pushed ahead of the names still to walk. result.real
 * and result.status track the deepest place reached. reached keeps the status of the folder that
 * holds the next name, the one folderProblem judges.
 */
#include "base/OwnedPathPosix.h"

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

// A folder fails when someone other than root and the user owns it, or when group or others may
// write it without the sticky bit.
std::string folderProblem(const fs::path &folder, const struct stat &status, uid_t user)
{
    if (std::string problem = OwnerProblem(folder, status, user); !problem.empty())
        return problem;
    // Others cannot replace what lies in a sticky folder, such as /tmp.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        return folder.string() + " can be written by others";
    return {};
}

// The names in path, last first, for taking from the back.
void pushNames(const fs::path &path, std::vector<std::string> &names)
{
    // relative_path drops the root, so an absolute target adds only its names; restarting at "/"
    // is the caller's step.
    std::vector<std::string> ahead;
    for (const auto &name : path.relative_path())
        ahead.push_back(name.string());
    names.insert(names.end(), ahead.rbegin(), ahead.rend());
}

ResolvedPath failed(std::string problem, int error)
{
    ResolvedPath result;
    result.problem = std::move(problem);
    result.error = error;
    return result;
}

ResolvedPath systemFailure(const fs::path &path)
{
    // errno is taken before building the message, since later calls may overwrite it.
    const int error = errno;
    return failed(path.string() + ": " + std::strerror(error), error);
}

} // namespace

std::string OwnerProblem(const fs::path &path, const struct stat &status, uid_t user)
{
    // Owner uid 0 is root; any owner other than root or the given user is refused.
    if (status.st_uid != 0 && status.st_uid != user)
        return path.string() + " belongs to user " + std::to_string(status.st_uid) +
               ", neither root nor the running user";
    return {};
}

ResolvedPath ResolveOwnedPath(const fs::path &path, FoldersJudged judged)
{
    // A refusal by the rule rather than the system carries error 0.
    if (!path.is_absolute())
        return failed(path.string() + " is not an absolute path", 0);
    const uid_t user = ::geteuid();
    ResolvedPath result;
    result.real = "/";
    if (::lstat("/", &result.status) != 0)
        return systemFailure("/");
    // What was reached holds no links, so its parent is the real one.
    struct stat reached = result.status;
    const auto judge = [&](const fs::path &folder, const struct stat &status) {
        return folderProblem(folder, status, user);
    };
    if (judged == FoldersJudged::Every) {
        if (std::string problem = judge(result.real, reached); !problem.empty())
            return failed(std::move(problem), 0);
    }
    std::vector<std::string> names;
    pushNames(path, names);
    // hops counts every link followed in the whole walk, so a loop of links ends with ELOOP after
    // kMaxHops.
    int hops = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name.empty() || name == ".")
            continue;
        // parent_path of "/" is "/", so ".." at the root stays there; the parent's status becomes
        // the holder of the next name.
        if (name == "..") {
            result.real = result.real.parent_path();
            if (::lstat(result.real.c_str(), &reached) != 0)
                return systemFailure(result.real);
            result.status = reached;
            continue;
        }
        const fs::path next = result.real / name;
        struct stat status {};
        if (::lstat(next.c_str(), &status) != 0)
            return systemFailure(next);
        // For a link, real stays at the folder holding it, so a relative target is resolved
        // against that folder.
        if (S_ISLNK(status.st_mode)) {
            if (++hops > kMaxHops)
                return failed(path.string() + ": too many levels of symbolic links", ELOOP);
            if (judged == FoldersJudged::HoldingLinks) {
                if (std::string problem = judge(result.real, reached); !problem.empty())
                    return failed(std::move(problem), 0);
            }
            if (std::string problem = OwnerProblem(next, status, user); !problem.empty())
                return failed(std::move(problem), 0);
            std::error_code error;
            const fs::path target = fs::read_symlink(next, error);
            if (error)
                return failed(next.string() + ": " + error.message(), error.value());
            // An absolute target restarts the walk at the root; a relative one continues from the
            // link's folder.
            if (target.is_absolute()) {
                result.real = "/";
                if (::lstat("/", &reached) != 0)
                    return systemFailure("/");
                result.status = reached;
            }
            pushNames(target, names);
            continue;
        }
        result.real = next;
        result.status = status;
        // The last name may be anything; the caller checks its type from result.status.
        if (names.empty())
            break;
        if (!S_ISDIR(status.st_mode))
            return failed(next.string() + " is not a folder", ENOTDIR);
        // With Every, each folder passed through is judged, just as the root was before the loop.
        if (judged == FoldersJudged::Every) {
            if (std::string problem = judge(next, status); !problem.empty())
                return failed(std::move(problem), 0);
        }
        reached = status;
    }
    return result;
}

} // namespace cpugauge
