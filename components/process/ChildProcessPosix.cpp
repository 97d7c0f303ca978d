#include "process/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <sstream>
#include <utility>

#ifndef CPUGAUGE_CHILD_EMULATOR
#define CPUGAUGE_CHILD_EMULATOR ""
#endif

extern char **environ;

// In a namespace with a name, unlike this file's other helpers: ChildProcess::Handles holds it.
namespace cpugauge::ChildProcessPosix {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

} // namespace cpugauge::ChildProcessPosix

namespace cpugauge {

namespace {

using ChildProcessPosix::Descriptor;

// Without a descriptor to wait on for the child's end, the parent looks this often.
constexpr int kTickMs = 10;

// A pipe between this process and the child; both ends close on exec, and the parent's, when it
// reads, never blocks.
struct Pipe {
    Descriptor parentEnd, childEnd;
    bool Make(bool toChild)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        parentEnd.Reset(fds[toChild ? 1 : 0]);
        childEnd.Reset(fds[toChild ? 0 : 1]);
        return toChild || ::fcntl(fds[0], F_SETFL, O_NONBLOCK) == 0;
    }
};

// The pipes the options ask for, and the one on which the child tells why exec failed.
struct Pipes {
    Pipe input, output, errors, report, exec;
    bool Make(const ChildProcess::Options &options)
    {
        return (!options.input || input.Make(true)) && output.Make(false) &&
               (!options.errors || errors.Make(false)) &&
               (options.reportFd < 0 || report.Make(false)) && exec.Make(false);
    }
    void CloseChildEnds()
    {
        for (Pipe *pipe : {&input, &output, &errors, &report, &exec})
            pipe->childEnd.Reset();
    }
};

// The program's words, under the build's emulator where one is given (its command's words
// separated by blanks, such as "qemu-aarch64 -L /usr/aarch64-linux-gnu"): the emulator's words
// come first, the program's start at programStart.
struct Command {
    std::vector<std::string> words;
    std::vector<char *> argv;
    std::size_t programStart = 0;
    Command(const std::filesystem::path &program, const std::vector<std::string> &arguments)
    {
        std::istringstream emulator(CPUGAUGE_CHILD_EMULATOR);
        for (std::string word; emulator >> word;)
            words.push_back(word);
        programStart = words.size();
        words.push_back(program.string());
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (auto &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
    }
};

// Everything the child needs between clone and exec, prepared before: the child of a program
// with threads may only make plain system calls.
struct Plan {
    char *const *argv;
    char *const *emulatedArgv; // the same under the build's emulator; null without one
    // Each descriptor the child gets (-1: standard input from /dev/null, or nothing else) and
    // where.
    std::array<std::pair<int, int>, 4> moves;
    int execFd; // where the child writes errno when exec fails
    std::array<int, 5> parentEnds;
    int outputFd; // its POLLERR tells the child, in a namespace, that the parent is gone
    pid_t parent;
    std::size_t addressSpace;
};

Plan planOf(const Command &command, const Pipes &pipes, const ChildProcess::Options &options)
{
    return {command.argv.data() + command.programStart,
            command.programStart > 0 ? command.argv.data() : nullptr,
            {{{pipes.input.childEnd.Get(), STDIN_FILENO},
              {pipes.output.childEnd.Get(), STDOUT_FILENO},
              {pipes.errors.childEnd.Get(), STDERR_FILENO},
              {pipes.report.childEnd.Get(), options.reportFd}}},
            pipes.exec.childEnd.Get(),
            {pipes.input.parentEnd.Get(), pipes.output.parentEnd.Get(),
             pipes.errors.parentEnd.Get(), pipes.report.parentEnd.Get(),
             pipes.exec.parentEnd.Get()},
            pipes.output.childEnd.Get(),
            ::getpid(),
            options.addressSpace};
}

[[noreturn]] void failInChild(int execFd)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(execFd, &error, sizeof error);
    ::_exit(127);
}

// The parent may have died before the death signal was set. Outside a namespace it is no longer
// the parent then; inside one the parent cannot be seen, but its end of the output pipe is
// closed.
bool parentIsGone(const Plan &plan)
{
    const pid_t parent = ::getppid();
    pollfd output{plan.outputFd, POLLOUT, 0};
    return (parent != 0 && parent != plan.parent) ||
           (parent == 0 && ::poll(&output, 1, 0) == 1 && (output.revents & POLLERR));
}

// The descriptors the child gets, each first moved out of the way of the numbers they go to,
// which the parent may have had closed.
void moveDescriptors(const Plan &plan, int execFd)
{
    std::array<int, 4> high{};
    for (std::size_t i = 0; i < plan.moves.size(); ++i) {
        int fd = plan.moves[i].first;
        if (fd < 0 && plan.moves[i].second == STDIN_FILENO)
            fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        high[i] = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
        if (high[i] < 0 && (fd >= 0 || plan.moves[i].second == STDIN_FILENO))
            failInChild(execFd);
    }
    for (std::size_t i = 0; i < plan.moves.size(); ++i)
        if (high[i] >= 0 && ::dup2(high[i], plan.moves[i].second) < 0)
            failInChild(execFd);
}

// Runs in the new child: its own session and process group, killed with the parent, its
// descriptors set, every signal at its default and none blocked, whatever the calling program (a
// Qt one, say) set up for itself; then the program. The new session has no controlling terminal.
[[noreturn]] void becomeChild(const Plan &plan)
{
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const int fd : plan.parentEnds)
        if (fd >= 0)
            ::close(fd);
    if (parentIsGone(plan))
        ::_exit(127);
    const int execFd = ::fcntl(plan.execFd, F_DUPFD_CLOEXEC, 10);
    moveDescriptors(plan, execFd);
    if (plan.addressSpace) {
        const rlimit limit{plan.addressSpace, plan.addressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.argv[0], plan.argv, environ);
    // A program of another processor (the kernel cannot run it): under the build's emulator.
    if (errno == ENOEXEC && plan.emulatedArgv)
        ::execve(plan.emulatedArgv[0], plan.emulatedArgv, environ);
    failInChild(execFd);
}

// Starts the child, as the first process of a PID namespace of its own where asked and the kernel
// allows, so that when it ends the kernel ends everything started in it, detached or not;
// otherwise only in its own process group. A fork-like clone: the child returns on a copy of this
// stack.
pid_t startChild(const Plan &plan, bool ownPidNamespace)
{
    const long namespaceFlags = ::geteuid() == 0 ? CLONE_NEWPID : CLONE_NEWUSER | CLONE_NEWPID;
    for (const long flags : {ownPidNamespace ? namespaceFlags : 0L, 0L}) {
        const long pid = ::syscall(SYS_clone, flags | SIGCHLD, 0L, 0L, 0L, 0L);
        if (pid == 0)
            becomeChild(plan);
        if (pid > 0)
            return static_cast<pid_t>(pid);
        // Not permitted here (a container, a sysctl, an emulator): a process group will do.
        if (flags == 0 || (errno != EPERM && errno != EINVAL && errno != ENOSPC && errno != EUSERS))
            return -1;
    }
    return -1;
}

int pidDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// What is left until the deadline, as poll takes it; 0 once it has passed.
int millisecondsLeft(ChildProcess::Clock::time_point deadline)
{
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// This program is not dumpable while any child that asked for it runs, and is again once the last
// has been reaped, where it was before.
std::mutex tracersLock;
int untraceableChildren = 0;
bool wasDumpable = false;

void holdTracers()
{
    const std::lock_guard lock(tracersLock);
    if (untraceableChildren++ == 0 && (wasDumpable = ::prctl(PR_GET_DUMPABLE) == 1))
        ::prctl(PR_SET_DUMPABLE, 0);
}

void releaseTracers()
{
    const std::lock_guard lock(tracersLock);
    if (--untraceableChildren == 0 && wasDumpable)
        ::prctl(PR_SET_DUMPABLE, 1);
}

// The child closes its end on exec, or writes why exec failed: that errno, or 0.
int execError(int fd, ChildProcess::Clock::time_point deadline)
{
    pollfd started{fd, POLLIN, 0};
    while (::poll(&started, 1, millisecondsLeft(deadline)) < 0 && errno == EINTR) {
    }
    int error = 0;
    return ::read(fd, &error, sizeof error) == static_cast<ssize_t>(sizeof error) ? error : 0;
}

} // namespace

struct ChildProcess::Handles {
    pid_t pid = -1;
    int waitStatus = 0;
    bool untraceable = false;
    Descriptor input, output, errors, report, ended;
};

ChildProcess::ChildProcess() : handles_(std::make_unique<Handles>()) {}

ChildProcess::~ChildProcess()
{
    Kill();
}

std::string ChildProcess::Start(const std::filesystem::path &program,
                                const std::vector<std::string> &arguments, const Options &options,
                                Clock::time_point deadline)
{
    Pipes pipes;
    if (!pipes.Make(options))
        return std::strerror(errno);
    output_ = {options.output, {}, 0, true};
    errors_ = {options.errors.value_or(Kept{}), {}, 0, options.errors.has_value()};
    const Command command(program, arguments);
    if (options.untraceable)
        holdTracers();
    Handles &handles = *handles_;
    handles.untraceable = options.untraceable;
    handles.pid = startChild(planOf(command, pipes, options), options.ownPidNamespace);
    const int startError = errno;
    pipes.CloseChildEnds();
    handles.input.Reset(pipes.input.parentEnd.Release());
    handles.output.Reset(pipes.output.parentEnd.Release());
    handles.errors.Reset(pipes.errors.parentEnd.Release());
    handles.report.Reset(pipes.report.parentEnd.Release());
    if (handles.pid < 0) {
        Kill();
        return std::strerror(startError);
    }
    handles.ended.Reset(pidDescriptor(handles.pid));
    if (const int error = execError(pipes.exec.parentEnd.Get(), deadline)) {
        Kill();
        return std::strerror(error);
    }
    return {};
}

bool ChildProcess::Send(std::string_view line)
{
    const int fd = handles_->input.Get();
    if (fd < 0)
        return false;
    std::string text(line);
    text += '\n';
    // A child that has ended must not end this program with SIGPIPE: blocked for this thread
    // alone, and a signal this write raised is taken back before it is unblocked.
    sigset_t pipe, previous, pendingBefore;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    sigpending(&pendingBefore);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    if (done < text.size() && errno == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return done == text.size();
}

void ChildProcess::CloseInput()
{
    handles_->input.Reset();
}

// Ended, and left unreaped so that its process group cannot be reused yet.
bool ChildProcess::hasEnded()
{
    siginfo_t info{};
    const pid_t pid = handles_->pid;
    return pid < 0 ||
           (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid);
}

bool ChildProcess::waitForStreams(Clock::time_point until)
{
    std::array<pollfd, 3> waiting{};
    nfds_t count = 0;
    if (output_.open)
        waiting[count++] = {handles_->output.Get(), POLLIN, 0};
    if (errors_.open)
        waiting[count++] = {handles_->errors.Get(), POLLIN, 0};
    const int ended = handles_->ended.Get();
    if (ended >= 0)
        waiting[count++] = {ended, POLLIN, 0};
    const int left = millisecondsLeft(until);
    return ::poll(waiting.data(), count, ended >= 0 ? left : std::min(left, kTickMs)) >= 0 ||
           errno == EINTR;
}

bool ChildProcess::readFrom(Stream stream, std::string &more, std::size_t most)
{
    Descriptor &fd = stream == Stream::Output ? handles_->output : handles_->errors;
    more.resize(most);
    const ssize_t got = ::read(fd.Get(), more.data(), most);
    more.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN)))
        return true;
    fd.Reset();
    return false;
}

bool ChildProcess::WaitForEnd(Clock::time_point deadline)
{
    for (;;) {
        if (hasEnded())
            return true;
        const int left = millisecondsLeft(deadline);
        if (left == 0)
            return false;
        pollfd ended{handles_->ended.Get(), POLLIN, 0};
        if (ended.fd >= 0)
            ::poll(&ended, 1, left);
        else
            ::poll(nullptr, 0, std::min(left, kTickMs));
    }
}

void ChildProcess::Kill()
{
    Handles &handles = *handles_;
    handles.input.Reset();
    if (handles.pid > 0) {
        // Whatever is in the child's group goes with it. In a namespace of its own the kernel ends
        // the rest once the child is gone.
        ::kill(-handles.pid, SIGKILL);
        ::kill(handles.pid, SIGKILL);
        while (::waitpid(handles.pid, &handles.waitStatus, 0) < 0 && errno == EINTR) {
        }
        handles.pid = -1;
    }
    handles.output.Reset();
    handles.errors.Reset();
    handles.ended.Reset();
    output_.open = errors_.open = false;
    if (std::exchange(handles.untraceable, false))
        releaseTracers();
}

int ChildProcess::WaitStatus() const
{
    return handles_->waitStatus;
}

ChildProcess::Ending ChildProcess::EndingOf(int waitStatus)
{
    if (!WIFSIGNALED(waitStatus))
        return {WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 0, {}};
    const int signal = WTERMSIG(waitStatus);
    return {0, "crashed (signal " + std::to_string(signal) + ", " + ::strsignal(signal) + ")"};
}

ChildProcess::Ending ChildProcess::HowEnded() const
{
    return EndingOf(handles_->waitStatus);
}

bool ChildProcess::Report(void *data, std::size_t size)
{
    const int fd = handles_->report.Get();
    return fd >= 0 && ::read(fd, data, size) == static_cast<ssize_t>(size);
}

} // namespace cpugauge
