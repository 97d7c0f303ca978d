#include "speed/ProgramDirectory.h"

#include <windows.h>

#include <string>

namespace cpugauge {

std::filesystem::path ProgramDirectory()
{
    // The buffer grows until the whole name fits; long paths can exceed MAX_PATH.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    const std::filesystem::path program(name);
    if (!program.is_absolute())
        return {};
    return program.parent_path();
}

} // namespace cpugauge
