#include "Containment.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace cpugauge::SpeedHostContainment {

namespace {
constexpr int kStatusFd = 3;
}

// The first process of a namespace ignores the signals it sends itself, so a plug-in calling
// abort() there would not end by its signal; the host runs as the second process instead.
void SplitIfFirst()
{
    if (::getpid() != 1)
        return;
    const pid_t host = ::fork();
    if (host <= 0) {
        // The host itself, or, without a child, this process doing the host's work.
        ::close(kStatusFd);
        return;
    }
    // Holds none of the pipes the parent reads: only the host's own output counts.
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended == host) {
            const bool reported =
                ::write(kStatusFd, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
            ::_exit(reported ? 0 : 1);
        }
        if (ended < 0 && errno != EINTR)
            ::_exit(1);
    }
}

} // namespace cpugauge::SpeedHostContainment
