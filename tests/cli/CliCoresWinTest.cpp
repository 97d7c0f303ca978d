// Every core on Windows under what a job object or the process's affinity allows: the job's CPU
// rate cap read as the quota, its affinity as the cpuset, and the processors measured only those
// allowed.
#include "CliProcessFixture.h"
#include "base/SystemMessageWin.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using cpugauge::test::CliProcessTest;

namespace {

class CliCoresWinTest : public CliProcessTest {
protected:
    void TearDown() override
    {
        if (job_)
            CloseHandle(job_);
    }

    // Runs `cores --json --repeat 1`, started suspended and handed to limit first, which says why
    // it could not limit it, or "" when it did. Its JSON "cores", or null when it could not run.
    nlohmann::json coresUnder(const std::function<std::string(HANDLE)> &limit)
    {
        const fs::path output = dir_ / "cores.json";
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::wstring commandLine =
            L"\"" + program_.wstring() + L"\" --no-save cores --json --repeat 1";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        const bool started = CreateProcessW(program_.c_str(), commandLine.data(), nullptr, nullptr,
                                            TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                                            nullptr, &startup, &process);
        CloseHandle(out);
        if (!started)
            return nullptr;
        why_ = limit(process.hProcess);
        if (why_.empty())
            ResumeThread(process.hThread);
        else
            TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (!why_.empty())
            return nullptr;
        std::ifstream file(output, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return nlohmann::json::parse(text.str())["cores"];
    }

    // Puts the process in a job with these limits; why it could not, or "".
    template <typename Limits>
    std::string inJob(HANDLE process, JOBOBJECTINFOCLASS kind, Limits limits)
    {
        job_ = CreateJobObjectW(nullptr, nullptr);
        if (!SetInformationJobObject(job_, kind, &limits, sizeof limits))
            return "the job's limit was refused: " + cpugauge::SystemMessage(GetLastError());
        if (!AssignProcessToJobObject(job_, process))
            return "the job was refused: " + cpugauge::SystemMessage(GetLastError());
        return {};
    }

    static std::vector<int> measured(const nlohmann::json &cores)
    {
        std::vector<int> cpus;
        for (const auto &processor : cores["processors"])
            cpus.push_back(processor["cpu"]);
        return cpus;
    }

    HANDLE job_ = nullptr;
    std::string why_; // why the program could not be limited as the test asked
};

// A hard cap of half the machine: half its processors, a sustained run's share as much.
TEST_F(CliCoresWinTest, TheJobsRateCapIsTheQuota)
{
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
    rate.ControlFlags = JOB_OBJECT_CPU_RATE_CONTROL_ENABLE | JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP;
    rate.CpuRate = 5000;
    const auto cores = coresUnder(
        [&](HANDLE process) { return inJob(process, JobObjectCpuRateControlInformation, rate); });
    if (!why_.empty())
        GTEST_SKIP() << why_ << " (Wine has no CPU rate control for jobs)";
    ASSERT_FALSE(cores.is_null());
    const double online = static_cast<double>(cores["processors_online"].size());
    EXPECT_EQ(cores["cpu_quota_processors"], online / 2) << cores;
}

// A job held to processor 0: its cpuset, and the one processor allowed and measured.
TEST_F(CliCoresWinTest, TheJobsAffinityIsTheCpuset)
{
    JOBOBJECT_BASIC_LIMIT_INFORMATION limits{};
    limits.LimitFlags = JOB_OBJECT_LIMIT_AFFINITY;
    limits.Affinity = 1;
    const auto cores = coresUnder([&](HANDLE process) {
        std::string why = inJob(process, JobObjectBasicLimitInformation, limits);
        DWORD_PTR mask = 0, system = 0;
        if (why.empty() && GetProcessAffinityMask(process, &mask, &system) && mask != 1)
            why = "the job's affinity did not hold the process (Wine keeps none)";
        return why;
    });
    if (!why_.empty())
        GTEST_SKIP() << why_;
    ASSERT_FALSE(cores.is_null());
    EXPECT_EQ(cores["cpuset"], nlohmann::json::array({0})) << cores;
    EXPECT_EQ(cores["processors_allowed"], nlohmann::json::array({0})) << cores;
    EXPECT_EQ(measured(cores), std::vector<int>{0}) << cores;
}

// The process held to its last processor: that one allowed and measured.
TEST_F(CliCoresWinTest, TheProcessAffinityIsAllowed)
{
    const DWORD processors = GetActiveProcessorCount(0);
    if (processors < 2)
        GTEST_SKIP() << "one processor: nothing to leave out";
    const int last = static_cast<int>(std::min<DWORD>(processors, 64)) - 1;
    const auto cores = coresUnder([&](HANDLE process) -> std::string {
        if (!SetProcessAffinityMask(process, DWORD_PTR(1) << last))
            return "the affinity was refused: " + cpugauge::SystemMessage(GetLastError());
        return {};
    });
    ASSERT_EQ(why_, "");
    ASSERT_FALSE(cores.is_null());
    EXPECT_EQ(cores["processors_allowed"], nlohmann::json::array({last})) << cores;
    EXPECT_EQ(measured(cores), std::vector<int>{last}) << cores;
}

} // namespace
