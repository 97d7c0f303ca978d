#pragma once

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace cpugauge::test {

// Whether the library at this path is loaded in this process, without loading it.
inline bool LibraryLoaded(const std::filesystem::path &library)
{
#if defined(_WIN32)
    return GetModuleHandleW(library.lexically_normal().make_preferred().c_str()) != nullptr;
#else
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
#endif
}

} // namespace cpugauge::test
