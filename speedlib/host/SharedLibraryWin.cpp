#include "host/SharedLibrary.h"

#include "base/Utf8Win.h"

#include <windows.h>

namespace cpugauge {

namespace {

// The system's text for the last error, in UTF-8 and without its closing line break.
std::string lastError(const char *fallback)
{
    const DWORD code = GetLastError();
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    if (message.empty())
        return std::string(fallback) + " (error " + std::to_string(code) + ")";
    return Utf8FromWide(message);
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
        error_ = lastError("cannot be loaded");
    return handle_ != nullptr;
}

void *SharedLibrary::Symbol(const char *name)
{
    if (!handle_)
        return nullptr;
    void *symbol = reinterpret_cast<void *>(GetProcAddress(module(handle_), name));
    if (!symbol)
        error_ = lastError("no such symbol");
    return symbol;
}

void SharedLibrary::Close()
{
    if (handle_)
        FreeLibrary(module(handle_));
    handle_ = nullptr;
}

} // namespace cpugauge
