#include "speed/SpeedHost.h"

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#ifndef CPUGAUGE_HOST_EMULATOR
#define CPUGAUGE_HOST_EMULATOR ""
#endif

namespace cpugauge::SpeedHost {

namespace {

// The host's address space: far more than a plug-in needs, far less than a runaway one takes.
constexpr std::size_t kAddressSpace = std::size_t(1) << 30;
// The descriptor on which the host program's supervisor reports the host's wait status.
constexpr int kStatusFd = 3;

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

} // namespace

const char *FileName()
{
    return "cpugauge-speed-host";
}

// In a PID namespace of its own where the kernel allows, so that when it ends the kernel ends
// everything started in it, detached or not; otherwise in a process group of its own, where the
// host program's supervisor ends what the plug-in started should this process die first. While
// the host runs, no process of this user may trace this one: the plug-in, where it runs without a
// namespace of its own, could hold the program stopped past its deadline.
ChildProcess::Options Containment()
{
    ChildProcess::Options options;
    options.ownPidNamespace = true;
    options.reportFd = kStatusFd;
    options.addressSpace = mayLimitMemory() ? kAddressSpace : 0;
    options.untraceable = true;
    return options;
}

// The supervisor reports how the host itself ended.
ChildProcess::Ending HostEnding(ChildProcess &host)
{
    int status = 0;
    if (WIFEXITED(host.WaitStatus()) && host.Report(&status, sizeof status))
        return ChildProcess::EndingOf(status);
    return host.HowEnded();
}

} // namespace cpugauge::SpeedHost
