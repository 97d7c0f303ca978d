#include "Containment.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

namespace cpugauge::SpeedHostContainment {

namespace {

constexpr int kStatusFd = 3;
// Each round kills the children there are; those they leave come to the host as they die.
constexpr int kMaxRounds = 64;

std::vector<pid_t> children()
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t pid = 0; list >> pid;)
            found.push_back(pid);
    }
    return found;
}

} // namespace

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

void AdoptOrphans()
{
    if (::getpid() != 1)
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void EndChildren()
{
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::vector<pid_t> pids = children();
        if (pids.empty())
            return;
        for (const pid_t pid : pids)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids)
            ::waitpid(pid, nullptr, 0);
    }
}

} // namespace cpugauge::SpeedHostContainment
