/*
 * Runs a program as a child on Windows, with pipes for the standard streams it asks for. Start
 * creates a job that ends its processes once its handle closes, starts the child suspended, puts
 * it in the job, then resumes it. Pipes cannot be waited on, so reading peeks each open pipe and,
 * between looks, waits a few milliseconds on the process handle. Kill terminates the child, keeps
 * its exit code and ends the job. HowEnded turns that code into a status and, for exception codes,
 * a crash text.
 */
#include "process/ChildProcess.h"

#include "base/QuotedArgumentWin.h"
#include "base/SystemMessageWin.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>

// In a namespace with a name, unlike this file's other helpers: ChildProcess::Handles holds it.
namespace cpugauge::ChildProcessWin {

// Owns one HANDLE and closes it on Reset or destruction; null and INVALID_HANDLE_VALUE both count
// as holding nothing.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE Get() const { return handle_; }
    // Gives the handle up without closing it, as Start does when moving each pipe's parent end
    // into Handles.
    HANDLE Release() { return std::exchange(handle_, nullptr); }
    void Reset(HANDLE handle = nullptr)
    {
        if (handle_ && handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

} // namespace cpugauge::ChildProcessWin

namespace cpugauge {

namespace {

using ChildProcessWin::Handle;

// A pipe cannot be waited on: between looks, the parent waits this long on the child's end.
constexpr DWORD kTickMs = 5;

// A pipe between this process and the child, whose end alone the child inherits.
struct Pipe {
    Handle parentEnd, childEnd;
    bool Make(bool toChild)
    {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0))
            return false;
        parentEnd.Reset(toChild ? writeEnd : readEnd);
        childEnd.Reset(toChild ? readEnd : writeEnd);
        // CreateProcessW below inherits every inheritable handle, so the parent's end is taken
        // out; a child holding the input's write end would never see its input end after
        // CloseInput.
        return SetHandleInformation(parentEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    }
};

// The pipes the options ask for, and the input of a child that reads nothing.
struct Pipes {
    Pipe input, output, errors;
    Handle nothing;
    bool Make(const ChildProcess::Options &options)
    {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        // Standard input comes from NUL when the child gets no input pipe.
        if (!options.input)
            nothing.Reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherited, OPEN_EXISTING, 0, nullptr));
        return (!options.input || input.Make(true)) && output.Make(false) &&
               (!options.errors || errors.Make(false));
    }
};

// A job ends whatever the child leaves running once the child is done or given up on.
HANDLE makeJob()
{
    // May be null; then no limit is set, the child runs outside any job, and Kill skips
    // TerminateJobObject.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

std::wstring commandLineOf(const std::filesystem::path &program,
                           const std::vector<std::string> &arguments)
{
    // The program, quoted, is the command line's first word, as the child's own first argument.
    std::wstring commandLine = QuotedArgument(program.wstring());
    // The arguments are UTF-8, as a path's string() gives them.
    for (const std::string &argument : arguments)
        commandLine +=
            L" " +
            QuotedArgument(
                std::filesystem::path(std::u8string(argument.begin(), argument.end())).wstring());
    return commandLine;
}

// Started suspended, to be put in its job before it can start anything; 0, or why not.
DWORD startSuspended(const std::filesystem::path &program, std::wstring commandLine,
                     const Pipes &pipes, PROCESS_INFORMATION &process)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput =
        pipes.input.childEnd.Get() ? pipes.input.childEnd.Get() : pipes.nothing.Get();
    startup.hStdOutput = pipes.output.childEnd.Get();
    startup.hStdError =
        pipes.errors.childEnd.Get() ? pipes.errors.childEnd.Get() : GetStdHandle(STD_ERROR_HANDLE);
    // No error dialog for a crash: the caller names it.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const BOOL started =
        CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    // Taken before SetErrorMode, which could change the last error.
    const DWORD error = started ? 0 : GetLastError();
    SetErrorMode(previousMode);
    return error;
}

// Whether the pipe has something to read, or has closed.
bool readable(HANDLE pipe)
{
    DWORD available = 0;
    // A peek that fails, as on a pipe the child has closed, counts as readable, so that the next
    // read finds the close.
    return !PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0;
}

// The exception codes a crash leaves as its exit code; empty for the codes a program chooses.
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
    // Below this, a code is taken as one the program chose: 3 gives an empty text, 0xC0000135
    // gives "crashed (exception 0xC0000135)".
    if (code < 0xC0000000u)
        return {};
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(code));
    return std::string("crashed (exception 0x") + hex + ")";
}

} // namespace

struct ChildProcess::Handles {
    Handle process, job, input, output, errors;
    DWORD exitCode = 0;
};

ChildProcess::ChildProcess() : handles_(std::make_unique<Handles>()) {}

ChildProcess::~ChildProcess()
{
    Kill();
}

std::string ChildProcess::Start(const std::filesystem::path &program,
                                const std::vector<std::string> &arguments, const Options &options,
                                Clock::time_point)
{
    Pipes pipes;
    if (!pipes.Make(options))
        return SystemMessage(GetLastError());
    output_ = {options.output, {}, 0, true};
    errors_ = {options.errors.value_or(Kept{}), {}, 0, options.errors.has_value()};
    handles_->job.Reset(makeJob());
    PROCESS_INFORMATION process{};
    if (const DWORD error =
            startSuspended(program, commandLineOf(program, arguments), pipes, process)) {
        // Kill closes the job; the pipes close with their owner when Start returns.
        Kill();
        return SystemMessage(error);
    }
    handles_->process.Reset(process.hProcess);
    const Handle thread(process.hThread);
    // Done before the child resumes, so anything it starts is in the job; should it fail, the
    // child runs anyway.
    if (handles_->job.Get())
        AssignProcessToJobObject(handles_->job.Get(), process.hProcess);
    ResumeThread(thread.Get());
    // Only the parent ends are kept; the child ends close when pipes goes out of scope, so a read
    // sees the end once the child closes its own copies.
    handles_->input.Reset(pipes.input.parentEnd.Release());
    handles_->output.Reset(pipes.output.parentEnd.Release());
    handles_->errors.Reset(pipes.errors.parentEnd.Release());
    return {};
}

bool ChildProcess::Send(std::string_view line)
{
    // No input pipe, or CloseInput has closed it.
    if (!handles_->input.Get())
        return false;
    std::string text(line);
    text += '\n';
    DWORD written = 0;
    return WriteFile(handles_->input.Get(), text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}

void ChildProcess::CloseInput()
{
    handles_->input.Reset();
}

bool ChildProcess::hasEnded()
{
    const HANDLE process = handles_->process.Get();
    return !process || WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

bool ChildProcess::waitForStreams(Clock::time_point until)
{
    if ((output_.open && readable(handles_->output.Get())) ||
        (errors_.open && readable(handles_->errors.Get())))
        return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    // At most kTickMs: with 2.4 ms left it waits 3 ms, with 20 ms left only 5. False only when the
    // wait itself failed.
    const DWORD wait = static_cast<DWORD>(std::clamp<long long>(left, 0, kTickMs));
    return WaitForSingleObject(handles_->process.Get(), wait) != WAIT_FAILED;
}

bool ChildProcess::readFrom(Stream stream, std::string &more, std::size_t most)
{
    Handle &pipe = stream == Stream::Output ? handles_->output : handles_->errors;
    DWORD available = 0;
    // Nothing to read yet: returns open with an empty more rather than block in ReadFile.
    if (PeekNamedPipe(pipe.Get(), nullptr, 0, nullptr, &available, nullptr) && available == 0)
        return true;
    // As much as is waiting, up to most: 100000 waiting with most 65536 reads 65536. Where the
    // peek failed it asks for one byte, so ReadFile reports the failure.
    more.resize(std::min<std::size_t>(std::max<DWORD>(available, 1), most));
    DWORD got = 0;
    // A failed or empty read means the stream has closed: its handle is closed and false returned.
    if (ReadFile(pipe.Get(), more.data(), DWORD(more.size()), &got, nullptr) && got > 0) {
        more.resize(got);
        return true;
    }
    more.clear();
    pipe.Reset();
    return false;
}

bool ChildProcess::WaitForEnd(Clock::time_point deadline)
{
    const HANDLE process = handles_->process.Get();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped below INFINITE so a distant deadline is not an endless wait; a passed deadline looks
    // once without waiting.
    return !process || WaitForSingleObject(process, static_cast<DWORD>(std::clamp<long long>(
                                                        left, 0, INFINITE - 1))) == WAIT_OBJECT_0;
}

void ChildProcess::Kill()
{
    Handles &handles = *handles_;
    handles.input.Reset();
    if (handles.process.Get()) {
        // Where the child has already ended, its own exit code is kept; otherwise it becomes 1,
        // which HowEnded reports as a plain status.
        TerminateProcess(handles.process.Get(), 1);
        WaitForSingleObject(handles.process.Get(), INFINITE);
        GetExitCodeProcess(handles.process.Get(), &handles.exitCode);
        handles.process.Reset();
    }
    // Whatever the child started goes with its job.
    if (handles.job.Get())
        TerminateJobObject(handles.job.Get(), 1);
    // Closing the job handle also ends what is in it, through the kill-on-close limit.
    handles.job.Reset();
    handles.output.Reset();
    handles.errors.Reset();
    output_.open = errors_.open = false;
}

ChildProcess::Ending ChildProcess::HowEnded() const
{
    return {static_cast<int>(handles_->exitCode), crashOf(handles_->exitCode)};
}

} // namespace cpugauge
