#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace cpugauge::test {

// Mounts made here vanish with the process: a mount namespace of its own, as root or, where the
// kernel allows it, as the root of a user namespace of its own (where no device can be made).
inline bool PrivateMounts()
{
    static const bool ready = [] {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return false;
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " + std::to_string(uid) + " 1";
            std::ofstream("/proc/self/gid_map") << "0 " + std::to_string(gid) + " 1";
        }
        return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return ready;
}

} // namespace cpugauge::test
