#pragma once

#include <filesystem>
#include <string>

namespace cpugauge {

// Where the running program's threads may run, one implementation per platform
// (AffinityPosix.cpp, AffinityWin.cpp).

// Binds the calling thread to the one processor; "" on success, otherwise the system's reason.
std::string PinToProcessor(int cpu);
// A path that starts this very program again, whatever its file is called or where it lies.
std::filesystem::path SelfExecutable();

} // namespace cpugauge
