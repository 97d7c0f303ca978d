// CPU.dll's place swapped, again and again, between the plug-in the trust check passed and another
// that notes when it is loaded, while the host loads it: the other never runs, however the swaps
// fall between the check and the load, and no swap lands while the host holds the file.
#include "TempDir.h"
#include "speed/PluginTrust.h"
#include "speed/SpeedHost.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Outcome = cpugauge::SpeedHost::Result::Outcome;

namespace {

TEST(SpeedHostSwapWin, RunsOnlyTheCheckedFile)
{
    cpugauge::test::TempDir temp("SpeedHostSwapWin");
    const fs::path dir = temp.path(), plugin = dir / "CPU.dll", marker = dir / "other-ran";
    fs::copy_file(FIXTURE_GOOD, dir / "good.dll");
    fs::copy_file(FIXTURE_MARKER, dir / "other.dll");
    fs::create_hard_link(dir / "good.dll", plugin);
    cpugauge::TrustedFile checked;
    ASSERT_EQ(cpugauge::PluginTrustProblem(plugin, checked), "");
    _wputenv_s(L"CPUGAUGE_TEST_MARKER", marker.c_str());

    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0, refusedSwaps = 0;
    std::thread swapper([&] {
        const fs::path next = dir / "next.dll";
        for (unsigned step = 0; !stop; ++step) {
            // Made aside and moved over the old one, so that every swap is whole.
            std::error_code error;
            fs::remove(next, error);
            fs::create_hard_link(dir / (step % 2 ? "good.dll" : "other.dll"), next, error);
            if (error)
                continue;
            if (MoveFileExW(next.c_str(), plugin.c_str(), MOVEFILE_REPLACE_EXISTING))
                ++swaps;
            else
                ++refusedSwaps;
            // Many swaps to each start of the host, yet not so many that Wine's server, which
            // every one goes through, slows the host to a crawl.
            Sleep(1);
        }
    });
    constexpr int kRuns = 20;
    int values = 0, refused = 0, refusedByIdentity = 0, other = 0;
    std::string otherDetail;
    for (int i = 0; i < kRuns; ++i) {
        const auto result =
            cpugauge::SpeedHost::Run(SPEED_HOST, {checked}, std::chrono::seconds(5));
        if (result.outcome == Outcome::Value && result.value == 250) {
            ++values;
        } else if (result.outcome == Outcome::LoadFailed) {
            // Or the file could not be opened while a swap held it.
            ++refused;
            if (result.detail == plugin.string() + " is no longer the file that was checked")
                ++refusedByIdentity;
        } else {
            ++other;
            otherDetail = result.detail;
        }
    }
    stop = true;
    swapper.join();
    _wputenv_s(L"CPUGAUGE_TEST_MARKER", L"");
    std::cout << "[ measured ] " << kRuns << " runs: " << values << " values, " << refused
              << " refused (" << refusedByIdentity << " of them as another file), " << other
              << " other; " << swaps << " swaps, " << refusedSwaps << " refused by the system\n";
    EXPECT_FALSE(fs::exists(marker)) << "the other plug-in ran";
    EXPECT_EQ(other, 0) << otherDetail;
}

} // namespace
