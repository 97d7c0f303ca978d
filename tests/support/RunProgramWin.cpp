#include "RunProgram.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace cpugauge::test {

namespace {

// An inheritable handle to a fresh file for the child's output.
HANDLE outputFile(const std::filesystem::path &path)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string contents(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// Windows has no LC_ALL (the program takes the user's locale from the system), and the tests run
// inside Windows already, so the locale and the emulator are not used.
ProgramRun RunProgram(const std::filesystem::path &program, const std::string &arguments,
                      const std::filesystem::path &workingDir, const std::string &,
                      const std::string &, const std::filesystem::path &scratch)
{
    const std::filesystem::path outPath = scratch.string() + ".out";
    HANDLE out = outputFile(outPath);
    HANDLE err = outputFile(scratch);
    std::wstring commandLine =
        L"\"" + program.wstring() + L"\" " + std::filesystem::path(arguments).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::filesystem::path directory = std::filesystem::absolute(workingDir);
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, directory.c_str(), &startup, &process);
    CloseHandle(out);
    CloseHandle(err);
    ProgramRun run;
    if (!started)
        return run;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status))
        run.status = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The C runtime writes text mode: line ends come back as CR LF.
    for (auto [path, text] : {std::pair{outPath, &run.out}, std::pair{scratch, &run.err}}) {
        *text = contents(path);
        std::erase(*text, '\r');
    }
    return run;
}

} // namespace cpugauge::test
