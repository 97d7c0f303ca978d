#include "export/AtomicFile.h"

#include "base/SystemMessageWin.h"
#include "base/Utf8Win.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace cpugauge {

namespace {

[[noreturn]] void fail(DWORD error, const std::filesystem::path &path)
{
    throw std::system_error(static_cast<int>(error), std::system_category(),
                            Utf8FromWide(path.wstring()) + ": " + SystemMessage(error));
}

} // namespace

void ReplaceFileAtomically(const std::filesystem::path &path, std::string_view content)
{
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::filesystem::path temporary =
        folder / (L"." + path.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
                  L".tmp");
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail(GetLastError(), path);
    DWORD error = 0;
    while (!content.empty() && error == 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1 << 20));
        if (!WriteFile(file, content.data(), chunk, &written, nullptr))
            error = GetLastError();
        content.remove_prefix(written);
    }
    if (error == 0 && !FlushFileBuffers(file))
        error = GetLastError();
    CloseHandle(file);
    if (error == 0 && !MoveFileExW(temporary.c_str(), path.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        fail(error, path);
    }
}

} // namespace cpugauge
