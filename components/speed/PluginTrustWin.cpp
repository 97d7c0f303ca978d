#include "speed/PluginTrust.h"

#include "base/FileIdentityWin.h"
#include "base/SystemMessageWin.h"

#include <windows.h>

#include <system_error>

namespace cpugauge {

// Windows grants write access through access control lists, not owner and mode bits; the rule
// here is the part that carries over: a regular file, reached without links. Installing under a
// folder only administrators may write to (Program Files) is what keeps a plug-in from being
// planted there. The file is judged by a handle to it, the link itself where one was put there
// since the first look; its volume and index stand for device and inode.
std::string PluginTrustProblem(const std::filesystem::path &path, TrustedFile &checked)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error)
        return path.string() + ": " + error.message();
    if (!std::filesystem::is_regular_file(status))
        return path.string() + " is not a regular file";
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path.string() + ": " + SystemMessage(GetLastError());
    const auto identity = FileIdentityOf(file);
    const DWORD reason = GetLastError();
    CloseHandle(file);
    if (!identity)
        return path.string() + ": " + SystemMessage(reason);
    if (!identity->plain)
        return path.string() + " is not a regular file";
    checked = {path, identity->volume, identity->index};
    return {};
}

} // namespace cpugauge
