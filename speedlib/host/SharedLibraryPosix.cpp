#include "host/SharedLibrary.h"

#include <dlfcn.h>

namespace cpugauge {

namespace {
std::string lastError(const char *fallback)
{
    const char *reason = dlerror();
    return reason ? reason : fallback;
}
} // namespace

SharedLibrary::~SharedLibrary()
{
    Close();
}

bool SharedLibrary::Open(const std::filesystem::path &path)
{
    Close();
    // A name with a slash in it: dlopen never searches the current folder or the environment.
    if (!path.is_absolute()) {
        error_ = "not an absolute path";
        return false;
    }
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        error_ = lastError("cannot be loaded");
    return handle_ != nullptr;
}

void *SharedLibrary::Symbol(const char *name)
{
    if (!handle_)
        return nullptr;
    dlerror();
    void *symbol = dlsym(handle_, name);
    if (!symbol)
        error_ = lastError("no such symbol");
    return symbol;
}

void SharedLibrary::Close()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

} // namespace cpugauge
