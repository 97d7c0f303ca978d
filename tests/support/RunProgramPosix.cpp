/*
 * Builds one shell command line, runs it with popen, reads standard output from the pipe, and once
 * the program has ended reads standard error back from the scratch file the shell redirected it
 * to.
 */
#include "RunProgram.h"

#include <sys/wait.h>

#include <cstdio>
#include <memory>

namespace cpugauge::test {

ProgramRun RunProgram(const std::filesystem::path &program, const std::string &arguments,
                      const std::filesystem::path &workingDir, const std::string &locale,
                      const std::string &emulator, const std::filesystem::path &scratch)
{
    const std::string command = "cd '" + workingDir.string() + "' && LC_ALL=" + locale + " " +
                                emulator + " '" + program.string() + "' " + arguments + " 2>'" +
                                scratch.string() + "'";
    ProgramRun run;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        run.out += buffer;
    // release hands the stream to this pclose, whose wait status is needed, so the unique_ptr's
    // deleter does not close it a second time.
    const int status = pclose(pipe.release());
    std::unique_ptr<FILE, int (*)(FILE *)> err(std::fopen(scratch.c_str(), "r"), std::fclose);
    while (err && std::fgets(buffer, sizeof buffer, err.get()))
        run.err += buffer;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace cpugauge::test
