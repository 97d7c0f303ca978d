// Runs a program as a system that refuses namespaces would: in a user namespace of its own (run by
// root, with the users 0 to 65535 mapped to themselves), whose limits allow no further user or PID
// namespace, as the given user. The program keeps this process's ID.
//   without-namespaces UID PROGRAM [ARGUMENT...]
// Exits with 77 where no such namespace can be made (not root, or user namespaces unavailable).
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kUnavailable = 77;

bool writeFile(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ::close(fd);
    return written;
}

[[noreturn]] void unavailable(const char *why)
{
    std::perror(why);
    std::exit(kUnavailable);
}

// Only a process outside the namespace may map users other than its creator's into it: a child
// does, once this process has made the namespace.
void mapUsers()
{
    int made[2];
    if (::pipe(made) != 0)
        unavailable("pipe");
    const pid_t parent = ::getpid();
    const pid_t mapper = ::fork();
    if (mapper < 0)
        unavailable("fork");
    if (mapper == 0) {
        ::close(made[1]);
        char done = 0;
        const std::string proc = "/proc/" + std::to_string(parent);
        std::_Exit(::read(made[0], &done, 1) == 1 && writeFile(proc + "/uid_map", "0 0 65536\n") &&
                           writeFile(proc + "/gid_map", "0 0 65536\n")
                       ? 0
                       : 1);
    }
    ::close(made[0]);
    const bool unshared = ::unshare(CLONE_NEWUSER) == 0;
    const int error = errno;
    if (unshared && ::write(made[1], "", 1) != 1)
        unavailable("pipe");
    ::close(made[1]);
    int status = 0;
    ::waitpid(mapper, &status, 0);
    errno = error;
    if (!unshared)
        unavailable("unshare");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        unavailable("mapping users");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("Usage: without-namespaces UID PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const auto user = static_cast<uid_t>(std::stoul(argv[1]));
    if (::geteuid() != 0) {
        std::fputs("without-namespaces: needs root\n", stderr);
        return kUnavailable;
    }
    mapUsers();
    if (!writeFile("/proc/sys/user/max_user_namespaces", "0") ||
        !writeFile("/proc/sys/user/max_pid_namespaces", "0"))
        unavailable("limiting namespaces");
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
        ::setresuid(user, user, user) != 0)
        unavailable("becoming the user");
    ::execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    return 127;
}
