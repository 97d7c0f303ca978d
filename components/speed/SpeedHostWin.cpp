#include "speed/SpeedHost.h"

#include "base/QuotedArgumentWin.h"
#include "base/SystemMessageWin.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace cpugauge::SpeedHost {

namespace {

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE Get() const { return handle_; }
    HANDLE *Out() { return &handle_; }
    void Reset()
    {
        if (handle_ && handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

// How a process ended that did not end by itself: the exception codes a crash leaves as its exit
// code. Empty for the codes a program chooses.
std::string crashOf(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "crashed (access violation)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "crashed (integer division by zero)";
    case EXCEPTION_STACK_OVERFLOW:
        return "crashed (stack overflow)";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "crashed (illegal instruction)";
    default:
        break;
    }
    if (code < 0xC0000000u)
        return {};
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(code));
    return std::string("crashed (exception 0x") + hex + ")";
}

} // namespace

const char *FileName()
{
    return "cpugauge-speed-host.exe";
}

Result Run(const std::filesystem::path &host, const std::vector<TrustedFile> &plugins,
           std::chrono::milliseconds timeout)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (!CreatePipe(readEnd.Out(), writeEnd.Out(), &inherited, 0))
        return Failed("could not be started: " + SystemMessage(GetLastError()));
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr));

    // A job ends whatever the plug-in leaves running once the host is done or given up on.
    Handle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.Get())
        SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                sizeof limits);

    std::wstring commandLine = QuotedArgument(host.wstring());
    // As Arguments() has them, but with the paths in the system's own characters.
    for (const auto &plugin : plugins)
        commandLine += L" " + QuotedArgument(plugin.path.wstring()) + L" " +
                       std::to_wstring(plugin.device) + L":" + std::to_wstring(plugin.inode);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // No error dialog for a crash: the parent names it.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const BOOL started =
        CreateProcessW(host.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    SetErrorMode(previousMode);
    writeEnd.Reset();
    if (!started) {
        Result result;
        result.outcome = Result::Outcome::LoadFailed;
        result.detail = "cannot start " + host.string() + ": " + SystemMessage(GetLastError());
        return result;
    }
    Handle processHandle(process.hProcess), thread(process.hThread);
    if (job.Get())
        AssignProcessToJobObject(job.Get(), processHandle.Get());
    ResumeThread(thread.Get());

    // Read until the host closes its end; a pipe cannot be waited on, so look between short
    // waits on the process.
    std::string output;
    const auto start = Clock::now();
    const auto deadline = start + timeout;
    bool finished = false;
    for (;;) {
        DWORD available = 0;
        while (PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr) &&
               available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(readEnd.Get(), buffer, sizeof buffer, &got, nullptr) || got == 0)
                break;
            KeepEnd(output, std::string_view(buffer, got));
        }
        if (finished)
            break;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        // Once it has ended, one more look drains what it wrote last.
        finished =
            WaitForSingleObject(processHandle.Get(),
                                static_cast<DWORD>(std::min<long long>(left, 10))) == WAIT_OBJECT_0;
    }
    if (!finished) {
        TerminateProcess(processHandle.Get(), 1);
        WaitForSingleObject(processHandle.Get(), INFINITE);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.Get(), &exitCode);

    std::string ending = finished ? crashOf(exitCode) : TimeoutText(timeout);
    Result result = Conclude(output, std::move(ending), static_cast<int>(exitCode));
    result.waited = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - start);
    return result;
}

} // namespace cpugauge::SpeedHost
