#include "cores/Affinity.h"

#include "base/SystemMessageWin.h"

#include <windows.h>

namespace cpugauge {

std::string PinToProcessor(int cpu)
{
    // A thread's mask covers the processors of its group, as many as a pointer has bits.
    if (cpu < 0 || cpu >= static_cast<int>(sizeof(DWORD_PTR) * 8))
        return "no such processor in this program's processor group";
    if (SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << cpu) == 0)
        return SystemMessage(GetLastError());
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
