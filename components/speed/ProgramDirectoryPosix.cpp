/*
 * Finds the program's folder through the /proc/self/exe link; an unreadable or relative link gives
 * an empty path.
 */
#include "speed/ProgramDirectory.h"

#include <system_error>

namespace cpugauge {

std::filesystem::path ProgramDirectory()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute())
        return {};
    return program.parent_path();
}

} // namespace cpugauge
