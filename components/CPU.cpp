/*
 * Looks for the speed plug-in in the program's folder and then its plug-in folder, and calls its
 * exported function. GetSpeed formats that number with settings_.
 */
#include "CPU.h"

#include "Exception.h"
#include "Measurement.h"

#include "ProgramDirectory.h"
#include "SharedLibrary.h"
#include "SpeedPlugin.h"

#ifndef CPUGAUGE_PLUGIN_RELDIR
#error "CPUGAUGE_PLUGIN_RELDIR must name the plug-in folder relative to the program's folder"
#endif

namespace cpugauge {

namespace {} // namespace

TCPU_Speed::TCPU_Speed(TComponent *owner) : TComponent(owner), searchDirs_(DefaultSearchDirs()) {}

std::vector<std::filesystem::path> TCPU_Speed::DefaultSearchDirs()
{
    const auto programDir = ProgramDirectory();
    // With no known program folder the list is empty, so CallSpeed opens no library and throws.
    if (programDir.empty())
        return {};
    return {programDir, (programDir / CPUGAUGE_PLUGIN_RELDIR).lexically_normal()};
}

std::uint16_t TCPU_Speed::CallSpeed() const
{
    SharedLibrary library;
    // Only absolute paths: never the current folder or a path from the environment.
    for (const auto &dir : searchDirs_) {
        // The program's own folder is tried first, and the first library that opens is used.
        if (dir.is_absolute() && library.Open(dir / SpeedPlugin::kFileName))
            break;
    }
    if (!library.IsOpen())
        throw Exception("Cannot load CPU.dll ");

    auto speed = reinterpret_cast<SpeedPlugin::Function>(library.Symbol(SpeedPlugin::kSymbol));
    if (!speed)
        throw Exception("Cannot get address of SPEED");
    return speed();
}

std::string TCPU_Speed::GetSpeed() const
{
    const unsigned value = CallSpeed();
    return SpeedText(value, settings_);
}

} // namespace cpugauge
