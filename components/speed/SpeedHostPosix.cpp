#include "speed/SpeedHost.h"

#include "base/EscapedText.h"

#include <fcntl.h>
#include <poll.h>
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
#include <cstdlib>
#include <cstring>
#include <sstream>

#ifndef CPUGAUGE_HOST_EMULATOR
#define CPUGAUGE_HOST_EMULATOR ""
#endif

extern char **environ;

namespace cpugauge::SpeedHost {

namespace {

// Without a descriptor to wait on for the host's end, the parent looks this often.
constexpr int kTickMs = 10;
// Once the host has ended, what is still in its pipes is read up to this much: a process it left
// behind that keeps writing must not keep the parent reading.
constexpr std::size_t kMaxDrain = 1 << 20;
// The host's address space: far more than a plug-in needs, far less than a runaway one takes.
constexpr rlim_t kAddressSpace = rlim_t(1) << 30;
// The descriptor on which the host program's supervisor reports the host's wait status.
constexpr int kStatusFd = 3;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A pipe whose read end, the parent's, never blocks; both ends close on exec.
bool makePipe(Descriptor &readEnd, Descriptor &writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    return ::fcntl(fds[0], F_SETFL, O_NONBLOCK) == 0;
}

// GCC names a sanitized build with macros, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CPUGAUGE_SANITIZED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CPUGAUGE_SANITIZED
#endif
#endif

// A sanitizer reserves terabytes of address space, an emulator or valgrind its own: a limit
// would stop them, not the plug-in.
bool mayLimitMemory()
{
#ifdef CPUGAUGE_SANITIZED
    return false;
#else
    const char *preload = std::getenv("LD_PRELOAD");
    return std::string_view(CPUGAUGE_HOST_EMULATOR).empty() &&
           !(preload && std::strstr(preload, "vgpreload"));
#endif
}

// Everything the child needs between clone and exec, prepared before: the child of a program
// with threads may only make plain system calls.
struct Plan {
    char *const *argv;
    char *const *emulatedArgv; // the same under the build's emulator; null without one
    int replyFd;               // becomes standard output
    int errorFd;               // becomes standard error
    int statusFd;              // becomes kStatusFd
    int execFd;                // where the child writes errno when exec fails
    std::array<int, 3> parentEnds;
    pid_t parent;
    bool limitMemory;
};

[[noreturn]] void failInChild(int execFd)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(execFd, &error, sizeof error);
    ::_exit(127);
}

// Runs in the new child: its own session and process group, killed with the parent, standard
// descriptors set, every signal at its default and none blocked, whatever the calling program (a
// Qt one, say) set up for itself; then the host program. The new session has no controlling
// terminal: what the plug-in writes reaches the user's only through the parent, escaped.
[[noreturn]] void becomeHost(const Plan &plan)
{
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const int fd : plan.parentEnds)
        ::close(fd);
    // The parent may have died before the death signal was set. Outside a namespace it is no
    // longer the parent then; inside one the parent cannot be seen, but its end of the reply
    // pipe is closed.
    const pid_t parent = ::getppid();
    pollfd reply{plan.replyFd, POLLOUT, 0};
    if ((parent != 0 && parent != plan.parent) ||
        (parent == 0 && ::poll(&reply, 1, 0) == 1 && (reply.revents & POLLERR)))
        ::_exit(127);

    // Out of the way of the numbers they go to first, which the parent may have had closed.
    const int execFd = ::fcntl(plan.execFd, F_DUPFD_CLOEXEC, 10);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0)
        failInChild(execFd);
    const std::array<std::pair<int, int>, 4> moves{{{input, STDIN_FILENO},
                                                    {plan.replyFd, STDOUT_FILENO},
                                                    {plan.errorFd, STDERR_FILENO},
                                                    {plan.statusFd, kStatusFd}}};
    std::array<int, 4> high{};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        high[i] = ::fcntl(moves[i].first, F_DUPFD_CLOEXEC, 10);
        if (high[i] < 0)
            failInChild(execFd);
    }
    for (std::size_t i = 0; i < moves.size(); ++i)
        if (::dup2(high[i], moves[i].second) < 0)
            failInChild(execFd);

    if (plan.limitMemory) {
        const rlimit limit{kAddressSpace, kAddressSpace};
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

// Starts the host as the first process of a PID namespace of its own where the kernel allows,
// so that when it ends the kernel ends everything started in it, detached or not; otherwise in
// a process group of its own, where the host program's supervisor ends what the plug-in started
// should this process die first. A fork-like clone: the child returns on a copy of this stack.
pid_t startHost(const Plan &plan)
{
    const bool root = ::geteuid() == 0;
    for (const long flags : {root ? CLONE_NEWPID : CLONE_NEWUSER | CLONE_NEWPID, 0}) {
        const long pid = ::syscall(SYS_clone, flags | SIGCHLD, 0L, 0L, 0L, 0L);
        if (pid == 0)
            becomeHost(plan);
        if (pid > 0)
            return static_cast<pid_t>(pid);
        // Not permitted here (a container, a sysctl, an emulator): a process group will do.
        if (flags == 0 || (errno != EPERM && errno != EINVAL && errno != ENOSPC && errno != EUSERS))
            return -1;
    }
    return -1;
}

// Reads what is there; false when the writers are gone or the pipe failed.
bool readSome(int fd, std::string &output, std::size_t *limit = nullptr)
{
    // A pipe's whole capacity at once: a plug-in flooding its standard error costs one read per
    // 64 KiB, not sixteen.
    char buffer[1 << 16];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    if (got == 0)
        return false;
    const std::string_view more(buffer, static_cast<std::size_t>(got));
    if (limit)
        *limit = *limit > more.size() ? *limit - more.size() : 0;
    output.append(more);
    return true;
}

// Keeps the first kKeptErrors bytes of what the host writes to standard error and counts the
// rest.
struct ErrorText {
    std::string kept;
    std::size_t leftOut = 0;
    void Add(std::string_view more)
    {
        const std::size_t room = kKeptErrors - std::min(kKeptErrors, kept.size());
        kept.append(more.substr(0, room));
        leftOut += more.size() - std::min(room, more.size());
    }
    // Passed on as the host would have written it, but never a control sequence.
    void PassOn() const
    {
        std::string shown;
        for (std::size_t start = 0; start < kept.size();) {
            const auto end = std::min(kept.find('\n', start), kept.size());
            shown +=
                EscapedText(std::string_view(kept).substr(start, end - start), Backslashes::Kept) +
                "\n";
            start = end + 1;
        }
        if (leftOut)
            shown += "(" + std::to_string(leftOut) + " more bytes from the speed host left out)\n";
        for (std::size_t done = 0; done < shown.size();) {
            const ssize_t written =
                ::write(STDERR_FILENO, shown.data() + done, shown.size() - done);
            if (written <= 0 && errno != EINTR)
                break;
            if (written > 0)
                done += static_cast<std::size_t>(written);
        }
    }
};

// Whether the process has ended, left unreaped so that its group cannot be reused yet.
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// What is left until the deadline, as poll takes it; 0 once it has passed.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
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

// Reads the host's output and errors until it has ended, then what is left in the pipes; false
// when the deadline passed first. Once it has ended, whatever it left behind may still hold the
// pipes, so they are not waited on.
bool readUntilEnded(pid_t pid, int replyFd, int errorFd, Clock::time_point deadline,
                    std::string &output, ErrorText &errors)
{
    Descriptor ended(pidDescriptor(pid));
    bool replyOpen = true, errorsOpen = true;
    for (;;) {
        if (hasEnded(pid))
            break;
        const int left = millisecondsLeft(deadline);
        if (left == 0)
            return false;
        std::array<pollfd, 3> waiting{};
        nfds_t count = 0;
        if (replyOpen)
            waiting[count++] = {replyFd, POLLIN, 0};
        if (errorsOpen)
            waiting[count++] = {errorFd, POLLIN, 0};
        if (ended.Get() >= 0)
            waiting[count++] = {ended.Get(), POLLIN, 0};
        // Should polling itself fail, the host is ended as if its time were up: waiting for it
        // could take forever.
        if (::poll(waiting.data(), count, ended.Get() >= 0 ? left : std::min(left, kTickMs)) < 0 &&
            errno != EINTR)
            return false;
        std::string more;
        if (replyOpen)
            replyOpen = readSome(replyFd, more);
        KeepEnd(output, more);
        more.clear();
        if (errorsOpen)
            errorsOpen = readSome(errorFd, more);
        errors.Add(more);
    }
    std::size_t budget = kMaxDrain;
    for (std::string more; budget && readSome(replyFd, more, &budget) && !more.empty();
         more.clear())
        KeepEnd(output, more);
    for (std::string more; budget && readSome(errorFd, more, &budget) && !more.empty();
         more.clear())
        errors.Add(more);
    return true;
}

Result runHost(const std::filesystem::path &host, const std::vector<TrustedFile> &plugins,
               std::chrono::milliseconds timeout)
{
    const auto start = Clock::now();
    const auto deadline = start + timeout;
    const auto concluded = [start](Result result) {
        result.waited = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - start);
        return result;
    };
    Descriptor replyRead, replyWrite, errorRead, errorWrite, statusRead, statusWrite, execRead,
        execWrite;
    if (!makePipe(replyRead, replyWrite) || !makePipe(errorRead, errorWrite) ||
        !makePipe(statusRead, statusWrite) || !makePipe(execRead, execWrite))
        return Failed(std::string("could not be started: ") + std::strerror(errno));

    // A build made to run under an emulator (its command's words separated by blanks, such as
    // "qemu-aarch64 -L /usr/aarch64-linux-gnu") starts its host under the same one where the
    // kernel cannot run the host itself.
    std::vector<std::string> arguments;
    std::istringstream emulator(CPUGAUGE_HOST_EMULATOR);
    for (std::string word; emulator >> word;)
        arguments.push_back(word);
    const std::size_t emulatorWords = arguments.size();
    arguments.push_back(host.string());
    for (auto &argument : Arguments(plugins))
        arguments.push_back(std::move(argument));
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const Plan plan{argv.data() + emulatorWords,
                    emulatorWords > 0 ? argv.data() : nullptr,
                    replyWrite.Get(),
                    errorWrite.Get(),
                    statusWrite.Get(),
                    execWrite.Get(),
                    {replyRead.Get(), errorRead.Get(), statusRead.Get()},
                    ::getpid(),
                    mayLimitMemory()};
    const pid_t pid = startHost(plan);
    const int startError = errno;
    replyWrite.Reset();
    errorWrite.Reset();
    statusWrite.Reset();
    execWrite.Reset();
    if (pid < 0) {
        Result result;
        result.outcome = Result::Outcome::LoadFailed;
        result.detail = "cannot start " + host.string() + ": " + std::strerror(startError);
        return result;
    }

    // The child closes its end on exec, or writes why exec failed.
    int execError = 0;
    pollfd started{execRead.Get(), POLLIN, 0};
    while (::poll(&started, 1, millisecondsLeft(deadline)) < 0 && errno == EINTR) {
    }
    const bool execFailed = ::read(execRead.Get(), &execError, sizeof execError) ==
                            static_cast<ssize_t>(sizeof execError);

    std::string output;
    ErrorText errors;
    const bool finished = execFailed || readUntilEnded(pid, replyRead.Get(), errorRead.Get(),
                                                       deadline, output, errors);
    // Whatever is in the host's group goes with it: its supervisor, the host and what the plug-in
    // forked. In a namespace of its own the kernel ends the rest once the supervisor is gone.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    errors.PassOn();
    if (execFailed) {
        Result result;
        result.outcome = Result::Outcome::LoadFailed;
        result.detail = "cannot start " + host.string() + ": " + std::strerror(execError);
        return result;
    }
    if (!finished)
        return concluded(Conclude(output, TimeoutText(timeout), 0));
    // The supervisor reports how the host itself ended.
    if (int hostStatus = 0;
        WIFEXITED(status) && ::read(statusRead.Get(), &hostStatus, sizeof hostStatus) ==
                                 static_cast<ssize_t>(sizeof hostStatus))
        status = hostStatus;
    std::string ending;
    if (WIFSIGNALED(status))
        ending = "crashed (signal " + std::to_string(WTERMSIG(status)) + ", " +
                 ::strsignal(WTERMSIG(status)) + ")";
    return concluded(
        Conclude(output, std::move(ending), WIFEXITED(status) ? WEXITSTATUS(status) : 0));
}

} // namespace

const char *FileName()
{
    return "cpugauge-speed-host";
}

Result Run(const std::filesystem::path &host, const std::vector<TrustedFile> &plugins,
           std::chrono::milliseconds timeout)
{
    // While the host runs, no process of this user may trace this one: the plug-in, where it runs
    // without a namespace of its own, could hold the program stopped past its deadline.
    const bool dumpable = ::prctl(PR_GET_DUMPABLE) == 1;
    if (dumpable)
        ::prctl(PR_SET_DUMPABLE, 0);
    Result result = runHost(host, plugins, timeout);
    if (dumpable)
        ::prctl(PR_SET_DUMPABLE, 1);
    return result;
}

} // namespace cpugauge::SpeedHost
