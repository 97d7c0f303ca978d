#include "speed/SpeedHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#ifndef CPUGAUGE_HOST_EMULATOR
#define CPUGAUGE_HOST_EMULATOR ""
#endif

extern char **environ;

namespace cpugauge::SpeedHost {

namespace {

using Clock = std::chrono::steady_clock;

// Only the end of the output matters; a plug-in that prints without end cannot grow it.
constexpr std::size_t kKeptOutput = 4096;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int Get() const { return fd_; }
    void Reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Spawn settings: stdin from /dev/null, stdout into the pipe, stderr shared; every signal at its
// default and none blocked, whatever the calling program (a Qt one, say) set up for itself.
class SpawnSettings {
public:
    explicit SpawnSettings(int replyFd)
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, replyFd, STDOUT_FILENO);
        posix_spawnattr_init(&attributes_);
        sigset_t signals;
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes_, &signals);
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes_, &signals);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings &) = delete;
    SpawnSettings &operator=(const SpawnSettings &) = delete;

    const posix_spawn_file_actions_t *Actions() const { return &actions_; }
    const posix_spawnattr_t *Attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

Result failed(std::string detail)
{
    Result result;
    result.detail = std::move(detail);
    return result;
}

// Reads until the host closes its output; false when the deadline passed first.
bool readUntilClosed(int fd, Clock::time_point deadline, std::string &output)
{
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        // Should the pipe itself fail, the host is ended as if its time were up: waiting for it
        // could take forever.
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return got == 0;
        output.append(buffer, static_cast<std::size_t>(got));
        if (output.size() > kKeptOutput)
            output.erase(0, output.size() - kKeptOutput);
    }
}

} // namespace

const char *FileName()
{
    return "cpugauge-speed-host";
}

Result Run(const std::filesystem::path &host, const std::vector<std::filesystem::path> &plugins,
           std::chrono::milliseconds timeout)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return failed(std::string("could not be started: ") + std::strerror(errno));
    Descriptor readEnd(pipeFds[0]);
    Descriptor writeEnd(pipeFds[1]);

    // A build made to run under an emulator starts its host under the same one.
    std::vector<std::string> arguments;
    if (const std::string emulator = CPUGAUGE_HOST_EMULATOR; !emulator.empty())
        arguments.push_back(emulator);
    arguments.push_back(host.string());
    for (const auto &plugin : plugins)
        arguments.push_back(plugin.string());
    std::vector<char *> argv;
    for (auto &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawnError = 0;
    {
        const SpawnSettings settings(writeEnd.Get());
        spawnError = ::posix_spawn(&pid, argv[0], settings.Actions(), settings.Attributes(),
                                   argv.data(), environ);
    }
    writeEnd.Reset();
    if (spawnError != 0) {
        Result result;
        result.outcome = Result::Outcome::LoadFailed;
        result.detail = "cannot start " + host.string() + ": " + std::strerror(spawnError);
        return result;
    }

    std::string output;
    const bool finished = readUntilClosed(readEnd.Get(), Clock::now() + timeout, output);
    if (!finished)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string ending;
    if (!finished)
        ending = "did not return within " + std::to_string(timeout.count() / 1000) + " seconds";
    else if (WIFSIGNALED(status))
        ending = "crashed (signal " + std::to_string(WTERMSIG(status)) + ", " +
                 ::strsignal(WTERMSIG(status)) + ")";
    return Conclude(output, std::move(ending), WIFEXITED(status) ? WEXITSTATUS(status) : 0);
}

} // namespace cpugauge::SpeedHost
