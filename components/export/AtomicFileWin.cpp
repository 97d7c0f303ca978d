/*
 * Replaces a file on Windows: anything at the path that is not a regular file or a free name is
 * refused first, then the content is written to a temporary file beside it, flushed, and moved
 * over the path in one step. Every failure is thrown as std::system_error whose text joins the
 * path and the system's message, and the temporary file is deleted before the throw.
 */
#include "export/AtomicFile.h"

#include "base/SystemMessageWin.h"
#include "base/Utf8Win.h"
#include "export/NotRegularFile.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace cpugauge {

namespace {

// system_category, because these codes are Windows error numbers from GetLastError, not errno
// values.
[[noreturn]] void fail(DWORD error, const std::filesystem::path &path)
{
    throw std::system_error(static_cast<int>(error), std::system_category(),
                            Utf8FromWide(path.wstring()) + ": " + SystemMessage(error));
}

[[noreturn]] void refuse(NotRegularFile kind, const std::filesystem::path &path)
{
    throw NotRegularFileError(kind, Utf8FromWide(path.wstring()));
}

// Only a regular file is replaced, or a name that is free: the rename would replace a link
// (a reparse point) itself, and a device (NUL, CON) or a named pipe is no file to replace.
void refuseAllButARegularFile(const std::filesystem::path &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Only a missing file counts as a free name; any other failure to read the attributes, such as
    // a missing folder or denied access, is thrown.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return;
        fail(error, path);
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        refuse(NotRegularFile::Link, path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        refuse(NotRegularFile::Folder, path);
    // Attributes cannot tell a device or a pipe from a file, so the path is opened only to ask its
    // type: reading attributes needs no right to the content, sharing every mode lets it open
    // while others hold the file, and FILE_FLAG_OPEN_REPARSE_POINT opens the entry itself.
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail(GetLastError(), path);
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (type == FILE_TYPE_CHAR)
        refuse(NotRegularFile::Device, path);
    if (type == FILE_TYPE_PIPE)
        refuse(NotRegularFile::NamedPipe, path);
    // Any type other than a disk file, an unknown one included, is refused as Other.
    if (type != FILE_TYPE_DISK)
        refuse(NotRegularFile::Other, path);
}

} // namespace

void ReplaceFileAtomically(const std::filesystem::path &path, std::string_view content)
{
    refuseAllButARegularFile(path);
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    // The name holds the process id, so two processes replacing the same file write to different
    // temporary files.
    const std::filesystem::path temporary =
        folder / (L"." + path.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
                  L".tmp");
    // Share mode 0 keeps others out of the temporary file while it is written; CREATE_ALWAYS
    // overwrites a file of the same name left behind earlier.
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail(GetLastError(), path);
    DWORD error = 0;
    while (!content.empty() && error == 0) {
        DWORD written = 0;
        // WriteFile takes a DWORD count, so the content goes in pieces of at most 1 MiB; a failed
        // write ends the loop after dropping whatever it reported written.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1 << 20));
        if (!WriteFile(file, content.data(), chunk, &written, nullptr))
            error = GetLastError();
        content.remove_prefix(written);
    }
    // Flushing before the move means the name never points at content that is still only in
    // memory.
    if (error == 0 && !FlushFileBuffers(file))
        error = GetLastError();
    // The handle is closed before the move, since the temporary file was opened without sharing.
    CloseHandle(file);
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    if (error == 0 && !MoveFileExW(temporary.c_str(), path.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        fail(error, path);
    }
}

} // namespace cpugauge
