#pragma once

#include "speed/TrustedFile.h"

#include <filesystem>
#include <string>

namespace cpugauge {

// Why code in this file must not be run, or an empty string when it may, with checked then
// naming the file that passed. The file must be a regular file owned by root or the running user
// and writable by no one else; every folder passed on the way to it, up to the root and through
// every symbolic link, must be owned by root or that user and writable by no one else unless it
// has the sticky bit; and every link on the way must be owned by root or that user. Links are
// resolved here, one hop at a time, so that each hop is judged where it lies.
// One implementation per platform (PluginTrustPosix.cpp, ...).
std::string PluginTrustProblem(const std::filesystem::path &path, TrustedFile &checked);

} // namespace cpugauge
