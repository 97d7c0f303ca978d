#include "cores/Affinity.h"

#include "base/SystemMessageWin.h"
#include "cores/ProcessorGroupsWin.h"

#include <windows.h>

namespace cpugauge {

// The processor is numbered across the machine's groups: the thread is moved to its group, which
// a job limited to other groups, or an older system, may refuse.
std::string PinToProcessor(int cpu)
{
    const auto place = ActiveProcessorGroups().Locate(cpu);
    if (!place)
        return "no such processor";
    // A 32-bit program's masks hold 32 processors of a group of up to 64.
    if (place->index >= static_cast<int>(sizeof(KAFFINITY) * 8))
        return "processor " + std::to_string(place->index) + " of processor group " +
               std::to_string(place->group) + " is beyond what this program can name";
    GROUP_AFFINITY affinity{};
    affinity.Group = static_cast<WORD>(place->group);
    affinity.Mask = KAFFINITY(1) << place->index;
    if (!SetThreadGroupAffinity(GetCurrentThread(), &affinity, nullptr))
        return "processor " + std::to_string(place->index) + " of processor group " +
               std::to_string(place->group) +
               " cannot be reached: " + SystemMessage(GetLastError());
    return {};
}

std::filesystem::path SelfExecutable()
{
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace cpugauge
