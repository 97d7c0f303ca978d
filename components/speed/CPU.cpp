#include "speed/CPU.h"

#include "base/Exception.h"
#include "speed/SpeedText.h"

#include "speed/PluginTrust.h"
#include "speed/ProgramDirectory.h"
#include "speed/SpeedHost.h"
#include "speed/SpeedPlugin.h"

#include <algorithm>

#ifndef CPUGAUGE_PLUGIN_RELDIR
#error "CPUGAUGE_PLUGIN_RELDIR must name the plug-in folder relative to the program's folder"
#endif

namespace cpugauge {

namespace {

namespace fs = std::filesystem;

// The trusted files of this name in the folders, in their order; why others were refused goes to
// refusals. A folder that does not exist or has no such file is passed over.
std::vector<TrustedFile> trustedFiles(const std::vector<fs::path> &dirs, const char *name,
                                      std::string &refusals)
{
    std::vector<TrustedFile> files;
    for (const auto &dir : dirs) {
        // Only absolute paths: never the current folder or a path from the environment.
        if (!dir.is_absolute())
            continue;
        const fs::path file = dir / name;
        if (!fs::exists(fs::symlink_status(file)))
            continue;
        TrustedFile checked;
        if (std::string problem = PluginTrustProblem(file, checked); !problem.empty())
            refusals += (refusals.empty() ? "" : "; ") + problem;
        else
            files.push_back(std::move(checked));
    }
    return files;
}

std::string notFound(const char *name, const std::vector<fs::path> &dirs)
{
    // No folders at all: the system would not say where the program lies (no /proc, or a
    // path too long for it).
    if (dirs.empty())
        return "the program's own folder could not be found, so " + std::string(name) +
               " was not looked for";
    if (std::none_of(dirs.begin(), dirs.end(),
                     [](const fs::path &dir) { return dir.is_absolute(); }))
        return std::string(name) + " not looked for: no absolute folder to look in";
    std::string text = std::string(name) + " not found in";
    const char *separator = " ";
    for (const auto &dir : dirs) {
        if (dir.is_absolute()) {
            text += separator + dir.string();
            separator = ", ";
        }
    }
    return text;
}

// Where a failed call was, how long it was waited for and which host ran it: enough to tell a
// plug-in that hangs from one that crashes at once, and which file it was.
std::string failureDetails(const SpeedHost::Result &result, const fs::path &host)
{
    const std::string step = result.step.empty()
                                 ? "before loading " + std::string(SpeedPlugin::kFileName)
                                 : "while " + result.step;
    return step + "; after " + std::to_string(result.waited.count()) + " ms; run by " +
           host.string();
}

} // namespace

TCPU_Speed::TCPU_Speed(TComponent *owner) : TComponent(owner), searchDirs_(DefaultSearchDirs()) {}

std::vector<std::filesystem::path> TCPU_Speed::DefaultSearchDirs()
{
    const auto programDir = ProgramDirectory();
    if (programDir.empty())
        return {};
    return {programDir, (programDir / CPUGAUGE_PLUGIN_RELDIR).lexically_normal()};
}

TCPU_Speed::Reading TCPU_Speed::Read() const
{
    constexpr const char *kCannotLoad = "Cannot load CPU.dll ";
    std::string refusals;
    const auto plugins = trustedFiles(searchDirs_, SpeedPlugin::kFileName, refusals);
    if (plugins.empty())
        throw Exception(kCannotLoad, refusals.empty()
                                         ? notFound(SpeedPlugin::kFileName, searchDirs_)
                                         : refusals);
    // A planted host would run as the user just as a planted plug-in would.
    std::string hostRefusals;
    const auto hosts = trustedFiles(searchDirs_, SpeedHost::FileName(), hostRefusals);
    if (hosts.empty())
        throw Exception(kCannotLoad, hostRefusals.empty()
                                         ? notFound(SpeedHost::FileName(), searchDirs_)
                                         : hostRefusals);

    const SpeedHost::Result result =
        SpeedHost::Run(hosts.front().path, plugins, SpeedHost::kTimeout);
    switch (result.outcome) {
    case SpeedHost::Result::Outcome::Value:
        return {result.value, result.conditions, result.others};
    case SpeedHost::Result::Outcome::LoadFailed:
        throw Exception(kCannotLoad,
                        refusals.empty() ? result.detail : refusals + "; " + result.detail);
    case SpeedHost::Result::Outcome::SymbolMissing:
        throw Exception("Cannot get address of SPEED", result.detail);
    case SpeedHost::Result::Outcome::Failed:
        break;
    }
    throw Exception(std::string(SpeedPlugin::kFileName) + " " + result.detail,
                    failureDetails(result, hosts.front().path));
}

std::string TCPU_Speed::GetSpeed() const
{
    const unsigned value = CallSpeed();
    return SpeedText(value, settings_);
}

} // namespace cpugauge
