#include "speed/PluginTrust.h"

#include <system_error>

namespace cpugauge {

// Windows grants write access through access control lists, not owner and mode bits; the rule
// here is the part that carries over: a regular file, reached without links. Installing under a
// folder only administrators may write to (Program Files) is what keeps a plug-in from being
// planted there. Device and inode stay 0: the host opens the file by its path.
std::string PluginTrustProblem(const std::filesystem::path &path, TrustedFile &checked)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error)
        return path.string() + ": " + error.message();
    if (!std::filesystem::is_regular_file(status))
        return path.string() + " is not a regular file";
    checked = {path, 0, 0};
    return {};
}

} // namespace cpugauge
