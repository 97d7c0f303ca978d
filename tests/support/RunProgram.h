#pragma once

#include <filesystem>
#include <string>

namespace cpugauge::test {

struct ProgramRun {
    int status = -1; // the exit status, -1 when the program did not end normally
    std::string out;
    std::string err;
};

// Runs program with the arguments (split at blanks) in workingDir, with LC_ALL set to locale where
// the platform has one, and under emulator when it is not empty. Standard error goes through
// scratch, a file name in a folder of the caller's.
ProgramRun RunProgram(const std::filesystem::path &program, const std::string &arguments,
                      const std::filesystem::path &workingDir, const std::string &locale,
                      const std::string &emulator, const std::filesystem::path &scratch);

} // namespace cpugauge::test
