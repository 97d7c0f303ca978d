/*
 * Checks a plug-in or host file on POSIX: the path is resolved with every folder on the way
 * judged, and the resolved file must be a regular file with an acceptable owner that is not
 * writable by group or others.
 */
#include "speed/PluginTrust.h"

#include "base/OwnedPathPosix.h"

#include <unistd.h>

namespace cpugauge {

std::string PluginTrustProblem(const std::filesystem::path &path, TrustedFile &checked)
{
    const ResolvedPath resolved = ResolveOwnedPath(path, FoldersJudged::Every);
    if (!resolved.problem.empty())
        return resolved.problem;
    const struct stat &status = resolved.status;
    if (!S_ISREG(status.st_mode))
        return resolved.real.string() + " is not a regular file";
    if (std::string problem = OwnerProblem(resolved.real, status, ::geteuid()); !problem.empty())
        return problem;
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return resolved.real.string() + " can be written by others";
    // Device and inode are kept so that Arguments can pass the checked file's identity to the
    // host.
    checked = {resolved.real, static_cast<std::uint64_t>(status.st_dev),
               static_cast<std::uint64_t>(status.st_ino)};
    return {};
}

} // namespace cpugauge
