/*
 * Windows helpers for the process tests. They start this program again with the argument sleep and
 * no window, wait on a process found by its id, and switch standard output and error to binary
 * mode so that no line end is converted.
 */
#include "ProcessTools.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace cpugauge::test {

long StartSleepingChild(const char *program)
{
    std::string commandLine = "\"" + std::string(program) + "\" sleep";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
        return -1;
    // The child is found again by its id only, so both handles are closed at once.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(process.dwProcessId);
}

bool EndsWithin(long pid, std::chrono::milliseconds limit)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // Any failure to open the process counts as ended.
    if (!process)
        return true;
    const bool ended =
        WaitForSingleObject(process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

void WriteAsIs()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace cpugauge::test
