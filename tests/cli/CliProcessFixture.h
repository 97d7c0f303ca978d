#pragma once

#include "RunProgram.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace cpugauge::test {

// The real program and its speed host, copied into a folder of their own with a stand-in CPU.dll
// beside them, as an installation would lay them out.
class CliProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(bin_);
        std::filesystem::copy_file(CLI_PROGRAM, program_);
        std::filesystem::copy_file(SPEED_HOST, bin_ / std::filesystem::path(SPEED_HOST).filename());
    }

    // Runs the program from an unrelated folder (the root); returns its exit status. Shell
    // redirections may follow the arguments where the platform has a shell.
    int run(const std::string &arguments, const std::filesystem::path &workingDir = "/",
            const std::string &locale = "C")
    {
        const std::string prefix = runAs_.empty() ? CLI_EMULATOR : runAs_ + " " + CLI_EMULATOR;
        auto run = RunProgram(program_, arguments, workingDir, locale, prefix, dir_ / "stderr");
        out_ = std::move(run.out);
        err_ = std::move(run.err);
        return run.status;
    }

    TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const std::filesystem::path &dir_ = temp_.path();
    const std::filesystem::path bin_ = dir_ / "bin";
    const std::filesystem::path program_ = bin_ / std::filesystem::path(CLI_PROGRAM).filename();
    std::string runAs_; // a command that runs the program as another user, or ""
    std::string out_;
    std::string err_;
};

} // namespace cpugauge::test
