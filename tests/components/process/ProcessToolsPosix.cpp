#include "ProcessTools.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace cpugauge::test {

// A copy of this process: a program started again would need the build's emulator, where there
// is one.
long StartSleepingChild(const char *)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        for (;;)
            ::pause();
    return pid;
}

bool EndsWithin(long pid, std::chrono::milliseconds limit)
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // "PID (NAME) STATE ...": gone, or a zombie.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto nameEnd = line.rfind(") ");
        if (nameEnd == std::string::npos || line.compare(nameEnd + 2, 1, "Z") == 0)
            return true;
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void WriteAsIs() {}

} // namespace cpugauge::test
