#include "TempDir.h"
#include "cpu/CPU32.h"
#include "measure/Measurer.h"
#include "speed/CPU.h"
#include "whetstone/Whetston.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

using namespace cpugauge;

namespace {

constexpr const char *kBeside = "another program was running on another processor";

// The Whetstone is measured alone: a program running through it on the other processor makes it
// doubtful, a quiet machine does not.
TEST(MeasurerConditions, TheWhetstoneIsJudgedBesideOtherPrograms)
{
#ifdef _WIN32
    GTEST_SKIP() << "the tasks runnable come from Linux's /proc/stat";
#endif
    for (const int running : {1, 2}) {
        const test::TempDir root("MeasurerConditions-" + std::to_string(running));
        std::filesystem::create_directories(root.path() / "proc");
        std::ofstream(root.path() / "proc/stat")
            << "cpu 100 0 0 100 0 0 0 0\ncpu0 50 0 0 50 0 0 0 0\ncpu1 50 0 0 50 0 0 0 0\n"
            << "procs_running " << running << "\n";
        TComponent owner;
        const Measurer measurer(*new TCPU32(&owner), *new TCPU_Speed(&owner),
                                *new TWHETSTONE(&owner),
                                ConditionsProbe(KernelReader(root.path())));
        const auto doubts =
            measurer.Run(Measurement::Whetstone, FormatSettings(), 3).conditions.Notes();
        EXPECT_EQ(std::count(doubts.begin(), doubts.end(), kBeside), running == 2 ? 1 : 0)
            << running << " running";
    }
}

// The generation is read, not timed: however long the read took, and whatever had the processor
// meanwhile (here a sleep between its readings), nothing can have moved it.
TEST(MeasurerConditions, TheGenerationIsNeverDoubted)
{
    TComponent owner;
    const Measurer measurer(*new TCPU32(&owner), *new TCPU_Speed(&owner), *new TWHETSTONE(&owner));
    const auto result = measurer.Run(Measurement::Cpu, FormatSettings(), 3, [](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    EXPECT_GE(result.elapsedMs, 10);
    EXPECT_EQ(result.conditions.Notes(), std::vector<std::string>());
}

} // namespace
