#pragma once

#include <filesystem>

namespace cpugauge {

// The absolute folder of the running program, or an empty path when the system will not say.
// One implementation per platform (ProgramDirectoryPosix.cpp, ...).
std::filesystem::path ProgramDirectory();

} // namespace cpugauge
