#pragma once

#include <cstdint>
#include <optional>

namespace cpugauge {

// Which file an open handle is: its volume's serial number and its index on that volume, which
// stay with the file through renames and name every hard link of it alike; and whether it is a
// plain file rather than a folder or a link.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool plain = false;
};

// The identity of the file behind a Windows handle; nullopt, with the system's reason in the
// last error, where it cannot be read.
std::optional<FileIdentity> FileIdentityOf(void *handle);

} // namespace cpugauge
