/*
 * Reads the volume serial number and file index behind a handle through GetFileInformationByHandle
 * and returns them as a FileIdentity.
 */
#include "base/FileIdentityWin.h"

#include <windows.h>

namespace cpugauge {

std::optional<FileIdentity> FileIdentityOf(void *handle)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &information))
        return std::nullopt;
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // The index comes in two 32-bit halves, joined high over low; a folder or a reparse point
    // counts as not plain.
    return FileIdentity{information.dwVolumeSerialNumber,
                        (std::uint64_t(information.nFileIndexHigh) << 32) |
                            information.nFileIndexLow,
                        (information.dwFileAttributes & kNotPlain) == 0};
}

} // namespace cpugauge
