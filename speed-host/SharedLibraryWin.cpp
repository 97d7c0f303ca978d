#include "speed-host/SharedLibrary.h"

#include "base/FileIdentityWin.h"
#include "base/SystemMessageWin.h"

#include <windows.h>

namespace cpugauge {

namespace {

// The system's text for the last error.
std::string lastError()
{
    return SystemMessage(GetLastError());
}

// Why path would not load, naming it first as the loader's reasons do on Linux, and by its name
// where the system's text leaves a place for one ("%1 is not a valid Win32 application.").
std::string loadError(const std::filesystem::path &path)
{
    std::string reason = lastError();
    if (const auto at = reason.find("%1"); at != std::string::npos)
        reason.replace(at, 2, path.filename().string());
    return path.string() + ": " + reason;
}

HMODULE module(void *handle)
{
    return static_cast<HMODULE>(handle);
}

} // namespace

SharedLibrary::~SharedLibrary()
{
    Close();
}

bool SharedLibrary::Open(const std::filesystem::path &path)
{
    Close();
    if (!path.is_absolute()) {
        error_ = "not an absolute path";
        return false;
    }
    // The full path, and its dependencies from its own folder and System32 only: neither the
    // current folder nor PATH is ever searched.
    const std::filesystem::path full = path.lexically_normal().make_preferred();
    handle_ = LoadLibraryExW(full.c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!handle_)
        error_ = loadError(full);
    return handle_ != nullptr;
}

// Windows cannot load a library from an open file, only by its path. The file is opened first
// and held, shared for reading alone: as long as it is, no one may write, delete or rename it, so
// the path still names the file whose volume and index matched when the loader opens it.
bool SharedLibrary::OpenChecked(const TrustedFile &file)
{
    Close();
    if (!file.path.is_absolute()) {
        error_ = "not an absolute path";
        return false;
    }
    const HANDLE held = CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        error_ = file.path.string() + ": " + lastError();
        return false;
    }
    const auto identity = FileIdentityOf(held);
    if (!identity || !identity->plain || identity->volume != file.device ||
        identity->index != file.inode) {
        CloseHandle(held);
        error_ = file.path.string() + " is no longer the file that was checked";
        return false;
    }
    if (!Open(file.path)) {
        CloseHandle(held);
        return false;
    }
    heldFile_ = held;
    return true;
}

void *SharedLibrary::Symbol(const char *name)
{
    if (!handle_)
        return nullptr;
    void *symbol = reinterpret_cast<void *>(GetProcAddress(module(handle_), name));
    if (!symbol)
        error_ = lastError();
    return symbol;
}

void SharedLibrary::Close()
{
    if (handle_)
        FreeLibrary(module(handle_));
    handle_ = nullptr;
    if (heldFile_)
        CloseHandle(static_cast<HANDLE>(heldFile_));
    heldFile_ = nullptr;
}

} // namespace cpugauge
