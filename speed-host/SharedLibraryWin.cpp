#include "speed-host/SharedLibrary.h"

#include "base/SystemMessageWin.h"

#include <windows.h>

namespace cpugauge {

namespace {

// The system's text for the last error.
std::string lastError()
{
    return SystemMessage(GetLastError());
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
        error_ = lastError();
    return handle_ != nullptr;
}

// Windows keeps device and inode 0: the trust check there admits only a regular file reached
// without links, opened here by its path.
bool SharedLibrary::OpenChecked(const TrustedFile &file)
{
    return Open(file.path);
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
}

} // namespace cpugauge
