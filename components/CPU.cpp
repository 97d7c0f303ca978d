#include "CPU.h"

#include "Exception.h"
#include "Format.h"

#include <dlfcn.h>
#include <system_error>

#ifndef CPUGAUGE_PLUGIN_RELDIR
#error "CPUGAUGE_PLUGIN_RELDIR must name the plug-in folder relative to the program's folder"
#endif

namespace cpugauge {

namespace {

constexpr const char *kLibraryName = "CPU.dll";

struct LibraryHandle {
    void *handle = nullptr;
    ~LibraryHandle()
    {
        if (handle)
            dlclose(handle);
    }
};

} // namespace

TCPU_Speed::TCPU_Speed(TComponent *owner) : TComponent(owner), searchDirs_(DefaultSearchDirs()) {}

std::vector<std::filesystem::path> TCPU_Speed::DefaultSearchDirs()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute())
        return {};
    const auto programDir = program.parent_path();
    return {programDir, (programDir / CPUGAUGE_PLUGIN_RELDIR).lexically_normal()};
}

std::uint16_t TCPU_Speed::CallSpeed() const
{
    LibraryHandle library;
    // Only absolute paths: dlopen never searches the current folder or the environment's paths
    // for a name with a slash in it.
    for (const auto &dir : searchDirs_) {
        if (!dir.is_absolute())
            continue;
        library.handle = dlopen((dir / kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library.handle)
            break;
    }
    if (!library.handle)
        throw Exception("Cannot load CPU.dll ");

    using SpeedFunction = std::uint16_t (*)();
    auto speed = reinterpret_cast<SpeedFunction>(dlsym(library.handle, "Speed"));
    if (!speed)
        throw Exception("Cannot get address of SPEED");
    return speed();
}

std::string TCPU_Speed::GetSpeed() const
{
    const unsigned value = CallSpeed();
    return "Now = " + FormatFloat("#,###.#0", value * 0.01, settings_);
}

} // namespace cpugauge
