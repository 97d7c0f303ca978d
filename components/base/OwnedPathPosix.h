#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace cpugauge {

// Which folders on the way to a path must be out of others' reach: every one (code to be run),
// or only those a symbolic link lies in (a file of the user's, reached through the user's own
// links, as in a home at /home -> /var/home).
enum class FoldersJudged { Every, HoldingLinks };

struct ResolvedPath {
    std::filesystem::path real; // every link resolved: its last name is no link
    struct stat status {};      // the last name's, as lstat gave it
    std::string problem;        // why the way cannot be trusted, or empty
    int error = 0;              // with a problem: the system's error number, or 0 for the rule's
};

// Resolves an absolute path name by name from the root, the way the kernel would, but judging
// every link before following it: the link must be owned by root or the running user, and the
// folder it lies in must be owned by one of them and writable by no one else unless it has the
// sticky bit, so that no one else could have laid it. A link is only as safe as the folder it
// lies in, and the folder it leads to is judged in its turn. What the last name must be (a
// folder, a regular file) is the caller's to say.
ResolvedPath ResolveOwnedPath(const std::filesystem::path &path, FoldersJudged judged);

// Why a file or folder with this status could belong to someone other than root and user, or an
// empty string.
std::string OwnerProblem(const std::filesystem::path &path, const struct stat &status, uid_t user);

} // namespace cpugauge
