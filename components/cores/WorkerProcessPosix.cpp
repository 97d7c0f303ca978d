/*
 * Runs a worker as a POSIX child process joined by two pipes, one to its standard input and one
 * from its standard output. The constructor spawns it, under the emulator's words where a build
 * gives them, with plain signals; Send writes one line, ReadLine assembles lines from buffered
 * output within a time limit, and Finish closes input and waits before Kill reaps it. Closed
 * descriptors are kept as -1 and a reaped process as pid -1, so Kill or Finish can run again
 * harmlessly.
 */
#include "cores/WorkerProcess.h"

#include "base/Exception.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#ifndef CPUGAUGE_WORKER_EMULATOR
#define CPUGAUGE_WORKER_EMULATOR ""
#endif

extern char **environ;

namespace cpugauge {

struct WorkerProcess::Handles {
    pid_t pid = -1;
    int input = -1;  // the worker's standard input
    int output = -1; // its standard output
};

namespace {

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

WorkerProcess::WorkerProcess(const std::filesystem::path &program,
                             const std::vector<std::string> &arguments)
    : handles_(std::make_unique<Handles>())
{
    int toWorker[2], fromWorker[2];
    // O_CLOEXEC keeps the pipe ends out of any program started later; the worker still gets the
    // dup2'd copies, which do not carry the flag.
    if (::pipe2(toWorker, O_CLOEXEC) != 0) {
        throw Exception("Cannot start a worker", std::strerror(errno));
    }
    if (::pipe2(fromWorker, O_CLOEXEC) != 0) {
        // errno is saved before the closes can change it, and the first pipe is closed so a
        // failure leaks nothing.
        const int error = errno;
        ::close(toWorker[0]);
        ::close(toWorker[1]);
        throw Exception("Cannot start a worker", std::strerror(error));
    }
    // A build made to run under an emulator starts its workers under the same one (its command's
    // words separated by blanks, such as "qemu-aarch64 -L /usr/aarch64-linux-gnu").
    std::vector<std::string> all;
    std::istringstream emulator(CPUGAUGE_WORKER_EMULATOR);
    for (std::string word; emulator >> word;)
        all.push_back(word);
    all.push_back(program.string());
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The worker's stdin becomes the read end of toWorker and its stdout the write end of
    // fromWorker.
    posix_spawn_file_actions_adddup2(&actions, toWorker[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromWorker[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Whatever the calling program blocked or caught (a Qt one, say), the worker starts plain.
    sigset_t none, all_signals;
    sigemptyset(&none);
    sigfillset(&all_signals);
    // Every signal unblocked and every signal's action reset to default; only the flags below make
    // either setting take effect.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int status = ::posix_spawn(&handles_->pid, all.front().c_str(), &actions, &attributes,
                                     argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(toWorker[0]);
    ::close(fromWorker[1]);
    // The parent keeps only its own ends: had it kept fromWorker[1], ReadLine would never see end
    // of file once the worker exits.
    if (status != 0) {
        ::close(toWorker[1]);
        ::close(fromWorker[0]);
        throw Exception("Cannot start a worker", std::strerror(status));
    }
    handles_->input = toWorker[1];
    handles_->output = fromWorker[0];
}

WorkerProcess::~WorkerProcess()
{
    Kill();
}

void WorkerProcess::Kill()
{
    closeFd(handles_->input);
    closeFd(handles_->output);
    // SIGKILL then a blocking waitpid, retried when a signal interrupts it, reaps the child so
    // none is left unreaped.
    if (handles_->pid > 0) {
        ::kill(handles_->pid, SIGKILL);
        while (::waitpid(handles_->pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        handles_->pid = -1;
    }
}

void WorkerProcess::Finish(std::chrono::milliseconds grace)
{
    closeFd(handles_->input);
    constexpr std::chrono::milliseconds kSlice{5};
    // Checks every 5 ms, so a grace of 1000 ms gives about 200 checks before Kill.
    for (auto left = grace; handles_->pid > 0 && left.count() > 0; left -= kSlice) {
        const pid_t ended = ::waitpid(handles_->pid, nullptr, WNOHANG);
        // A waitpid error other than EINTR also counts as ended, so Kill sends no signal to that
        // pid.
        if (ended == handles_->pid || (ended < 0 && errno != EINTR))
            handles_->pid = -1;
        else
            ::usleep(static_cast<useconds_t>(kSlice.count() * 1000));
    }
    Kill();
}

bool WorkerProcess::Send(std::string_view line)
{
    if (handles_->input < 0)
        return false;
    std::string text(line);
    text += '\n';
    // A worker that has ended must not end the caller with SIGPIPE: blocked for this thread
    // alone, and a signal this write raised is taken back before it is unblocked.
    sigset_t pipe, previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    sigset_t pendingBefore;
    // A SIGPIPE already pending before the write is not this write's, and is left to be delivered
    // once unblocked.
    sigpending(&pendingBefore);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        // Loops because a pipe write can be partial; EINTR retries, and a zero or failed write
        // fails the send.
        const ssize_t written = ::write(handles_->input, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    // A zero timeout consumes the SIGPIPE this write raised without waiting, before the old mask
    // is restored.
    if (!ok && errno == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

std::optional<std::string> WorkerProcess::ReadLine(std::chrono::milliseconds timeout,
                                                   const std::atomic<bool> *cancel)
{
    // Waits in slices of at most 100 ms so cancel is looked at about every tenth of a second.
    constexpr int kSliceMs = 100;
    auto left = timeout;
    while (true) {
        // Complete buffered lines come first, even after the output closed or time ran out,
        // without their newline.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        if (handles_->output < 0 || left.count() <= 0 || (cancel && *cancel))
            return std::nullopt;
        pollfd ready{handles_->output, POLLIN, 0};
        // Only polls that return without data take time off left, each a full slice: with no data,
        // 250 ms polls 100, 100, then 50.
        const int slice = static_cast<int>(std::min<long long>(kSliceMs, left.count()));
        const int polled = ::poll(&ready, 1, slice);
        if (polled < 0 && errno != EINTR)
            return std::nullopt;
        if (polled <= 0) {
            left -= std::chrono::milliseconds(slice);
            continue;
        }
        char buffer[4096];
        const ssize_t count = ::read(handles_->output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // End of file or a read error closes the output; the next pass returns a buffered line, or
        // nullopt.
        if (count <= 0) {
            closeFd(handles_->output);
            continue;
        }
        constexpr std::size_t kLongestLine = 1 << 16; // a worker cannot grow it without end
        pending_.append(buffer, static_cast<std::size_t>(count));
        // More than 64 KiB with no newline is dropped whole, which bounds the buffer.
        if (pending_.size() > kLongestLine && pending_.find('\n') == std::string::npos)
            pending_.clear();
    }
}

} // namespace cpugauge
