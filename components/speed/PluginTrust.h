#pragma once

#include <filesystem>
#include <string>

namespace cpugauge {

// Why code in this file must not be run, or an empty string when it may: the file must be a
// regular file owned by root or the running user and writable by no one else, and so must every
// folder above it up to the root, where a folder others may write to passes only with the sticky
// bit. Checked for the path as named and for where it really lies, symbolic links resolved.
// One implementation per platform (PluginTrustPosix.cpp, ...).
std::string PluginTrustProblem(const std::filesystem::path &path);

} // namespace cpugauge
