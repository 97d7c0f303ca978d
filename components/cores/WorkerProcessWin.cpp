/*
 * Runs a worker program on Windows with pipes on its standard input and output, tied to this
 * program by a kill-on-close job. The constructor starts it suspended, puts it in the job and
 * resumes it. Send writes lines into the input pipe, and ReadLine gathers output in pending_ and
 * hands it out a line at a time. Finish and Kill end it, and each closed handle becomes null, so
 * Kill may follow Finish or run again from the destructor.
 */
#include "cores/WorkerProcess.h"

#include "base/Exception.h"
#include "base/QuotedArgumentWin.h"
#include "base/SystemMessageWin.h"

#include <windows.h>

#include <algorithm>

namespace cpugauge {

struct WorkerProcess::Handles {
    HANDLE process = nullptr;
    HANDLE job = nullptr;    // ends the worker with this program
    HANDLE input = nullptr;  // the worker's standard input
    HANDLE output = nullptr; // its standard output
};

namespace {

// Takes null and INVALID_HANDLE_VALUE alike and leaves the handle null, so closing a member twice
// does nothing.
void closeHandle(HANDLE &handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = nullptr;
}

} // namespace

WorkerProcess::WorkerProcess(const std::filesystem::path &program,
                             const std::vector<std::string> &arguments)
    : handles_(std::make_unique<Handles>())
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr, childOutput = nullptr;
    if (!CreatePipe(&childInput, &handles_->input, &inherited, 0))
        throw Exception("Cannot start a worker", SystemMessage(GetLastError()));
    if (!CreatePipe(&handles_->output, &childOutput, &inherited, 0)) {
        const DWORD error = GetLastError();
        closeHandle(childInput);
        Kill();
        throw Exception("Cannot start a worker", SystemMessage(error));
    }
    // Only the worker's ends may pass to it: if it held this program's write end, it would never
    // see its input end.
    SetHandleInformation(handles_->input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(handles_->output, HANDLE_FLAG_INHERIT, 0);

    // A job that cannot be made is passed over; the worker then runs without being ended with this
    // program.
    handles_->job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (handles_->job)
        SetInformationJobObject(handles_->job, JobObjectExtendedLimitInformation, &limits,
                                sizeof limits);

    std::wstring commandLine = QuotedArgument(program.wstring());
    for (const std::string &argument : arguments)
        commandLine += L" " + QuotedArgument(std::filesystem::path(argument).wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // Inherited handles pass the pipe ends to the worker; starting suspended keeps it from running
    // before it is in the job.
    const BOOL started =
        CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    const DWORD error = GetLastError();
    // This program's copies of the worker's ends are closed, so that once the worker ends, reading
    // its output fails instead of waiting.
    closeHandle(childInput);
    closeHandle(childOutput);
    if (!started) {
        Kill();
        throw Exception("Cannot start a worker", SystemMessage(error));
    }
    handles_->process = process.hProcess;
    if (handles_->job)
        AssignProcessToJobObject(handles_->job, handles_->process);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
}

WorkerProcess::~WorkerProcess()
{
    Kill();
}

void WorkerProcess::Kill()
{
    closeHandle(handles_->input);
    closeHandle(handles_->output);
    if (handles_->process) {
        TerminateProcess(handles_->process, 1);
        // Waits until the worker has really ended; closing the job afterwards ends anything else
        // still in it.
        WaitForSingleObject(handles_->process, INFINITE);
        closeHandle(handles_->process);
    }
    closeHandle(handles_->job);
}

void WorkerProcess::Finish(std::chrono::milliseconds grace)
{
    closeHandle(handles_->input);
    // Closing the input gives the worker end of file. If it exits within grace, its handle is
    // closed here and Kill skips TerminateProcess; otherwise Kill ends it.
    if (handles_->process &&
        WaitForSingleObject(handles_->process, DWORD(grace.count())) == WAIT_OBJECT_0)
        closeHandle(handles_->process);
    Kill();
}

bool WorkerProcess::Send(std::string_view line)
{
    if (!handles_->input)
        return false;
    std::string text(line);
    text += '\n';
    DWORD written = 0;
    return WriteFile(handles_->input, text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}

std::optional<std::string> WorkerProcess::ReadLine(std::chrono::milliseconds timeout,
                                                   const std::atomic<bool> *cancel)
{
    // A pipe cannot be waited on: look between short sleeps.
    constexpr int kSliceMs = 5;
    // Only slept time counts against timeout: with 20 ms, the loop gives up after four empty 5 ms
    // looks.
    auto left = timeout;
    while (true) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        if (!handles_->output || left.count() <= 0 || (cancel && *cancel))
            return std::nullopt;
        DWORD available = 0;
        if (!PeekNamedPipe(handles_->output, nullptr, 0, nullptr, &available, nullptr)) {
            closeHandle(handles_->output); // the worker has ended
            continue;
        }
        if (available == 0) {
            Sleep(kSliceMs);
            left -= std::chrono::milliseconds(kSliceMs);
            continue;
        }
        char buffer[4096];
        DWORD count = 0;
        if (!ReadFile(handles_->output, buffer, std::min<DWORD>(available, sizeof buffer), &count,
                      nullptr) ||
            count == 0) {
            closeHandle(handles_->output);
            continue;
        }
        constexpr std::size_t kLongestLine = 1 << 16;
        pending_.append(buffer, count);
        // Over 64 KiB without a newline, the gathered text is dropped, so pending_ cannot grow
        // without end.
        if (pending_.size() > kLongestLine && pending_.find('\n') == std::string::npos)
            pending_.clear();
    }
}

} // namespace cpugauge
