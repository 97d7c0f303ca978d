#include "history/SqliteDatabase.h"

#include "base/Utf8Win.h"

#include <windows.h>

#include <cerrno>

namespace cpugauge {

namespace {

// Windows's error codes as the error numbers SqliteError carries, for the causes a history meets.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

// Opens what SQLite's Windows code opens, with the rights it asks for; 0 or the error number.
int openError(const std::filesystem::path &path, DWORD access, DWORD flags)
{
    const HANDLE handle =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return errnoOf(GetLastError());
    CloseHandle(handle);
    return 0;
}

} // namespace

std::string SqliteDatabase::NameOf(const std::filesystem::path &file)
{
    return Utf8FromWide(file.native());
}

int SqliteDatabase::FolderWriteError(const std::filesystem::path &folder)
{
    // The folder's own rights, as its access list grants them: the right to add a file to it.
    return openError(folder, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
}

int SqliteDatabase::OpenError(const std::filesystem::path &file, bool writing)
{
    return openError(file, writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
}

} // namespace cpugauge
