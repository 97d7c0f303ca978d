#pragma once

#include <filesystem>
#include <optional>

namespace cpugauge {

// What the system says about the running process. One implementation per platform
// (ProcessInfoPosix.cpp, ...).

// The processor the caller runs on right now, where the system says.
std::optional<int> CurrentCpu();
// Processor time used so far by this process and its children that have been waited for, where
// the system keeps it finely enough to compare with a run of milliseconds.
std::optional<double> OwnCpuMilliseconds();
// The part of that used by the children alone.
std::optional<double> ChildrenCpuMilliseconds();
// The unit of the kernel's processor time accounting (/proc/stat), where there is one.
std::optional<double> KernelTicksPerSecond();
// Where the kernel's files (/proc, /sys) are, or an empty path where there are none.
std::filesystem::path KernelFilesRoot();

} // namespace cpugauge
