#pragma once

#include <cstdint>
#include <filesystem>

namespace cpugauge {

// A file the trust check passed: where it really lies, every link resolved, and which file that
// was (device and inode; on Windows the volume's serial number and the file's index), so that
// whoever opens it later can tell whether it is still the one checked.
struct TrustedFile {
    std::filesystem::path path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

} // namespace cpugauge
