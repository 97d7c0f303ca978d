#include "Containment.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace cpugauge::SpeedHostContainment {

namespace {

constexpr int kStatusFd = 3;
// Each round kills the children there are; those they leave come to this process as they die.
constexpr int kMaxRounds = 64;
// What the parent's death sends the supervisor outside a namespace: a signal it waits for, so
// that it can end what lies below it first.
constexpr int kParentDied = SIGTERM;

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

[[noreturn]] void endReporting(int status)
{
    EndChildren();
    const bool reported =
        ::write(kStatusFd, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
    ::_exit(reported ? 0 : 1);
}

// Waits for the host's end or the parent's death.
[[noreturn]] void supervise(pid_t host, pid_t parent, const sigset_t &awaited)
{
    // Holds none of the pipes the parent reads: only the host's own output counts.
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    for (;;) {
        int signal = 0;
        ::sigwait(&awaited, &signal);
        int status = 0;
        for (pid_t ended; (ended = ::waitpid(-1, &status, WNOHANG)) > 0;)
            if (ended == host)
                endReporting(status);
        // The parent is gone: everything below this process, then the rest of its group, this
        // process with it. Where it cannot be a subreaper (under an emulator), what the host
        // forked is no longer below it once the host is killed.
        if (parent != 0 && ::getppid() != parent) {
            EndChildren();
            ::kill(0, SIGKILL);
            ::_exit(1);
        }
    }
}

} // namespace

// The first process of a namespace ignores the signals it sends itself, so a plug-in calling
// abort() there would not end by its signal: the host runs as the second process instead. Outside
// a namespace, the host's death signal (SIGKILL, set by the parent) would leave what the plug-in
// forked running once the parent dies: the supervisor lives on to end it.
void Supervise()
{
    if (::fcntl(kStatusFd, F_GETFD) < 0)
        return;
    sigset_t awaited, previous;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGCHLD);
    sigaddset(&awaited, kParentDied);
    ::sigprocmask(SIG_BLOCK, &awaited, &previous);
    // In a namespace the parent cannot be seen (0), and its death ends the namespace with this
    // process. Elsewhere the parent is checked again once the new death signal is set, in case it
    // died in between.
    const pid_t parent = ::getppid();
    if (parent != 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        ::prctl(PR_SET_PDEATHSIG, kParentDied);
        if (::getppid() != parent)
            ::_exit(1);
    }
    // It runs none of the plug-in's code, and the plug-in may not trace it either.
    ::prctl(PR_SET_DUMPABLE, 0);
    const pid_t supervisor = ::getpid();
    const pid_t host = ::fork();
    if (host > 0)
        supervise(host, parent, awaited);
    // The host itself, or, without a child, this process doing the host's work: killed with the
    // process above it, its signals as it found them.
    ::prctl(PR_SET_DUMPABLE, 1);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != (host == 0 ? supervisor : parent))
        ::_exit(1);
    ::close(kStatusFd);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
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
