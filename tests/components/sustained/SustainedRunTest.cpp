/*
 * Drives SustainedRun end to end over a fake kernel tree kept in a temporary directory, with a
 * real Whetstone doing the work. The fixture pins the thread to its current processor, so the
 * per-processor files it writes are the ones the run reads. It lays out a cgroup with a quota, a
 * clock, a throttle counter and a temperature. From the progress callback, run() rewrites those
 * files after a chosen number of slices and then cancels the run through a shared atomic flag.
 */
#include "sustained/SustainedRun.h"

#include "TempDir.h"
#include "whetstone/Whetston.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

using R = SustainedReason;

// True when the reason appears anywhere in the slice's reasons.
bool names(const SustainedSlice &slice, SustainedReason reason)
{
    return std::find(slice.reasons.begin(), slice.reasons.end(), reason) != slice.reasons.end();
}

// A kernel of copies the test changes between slices: the cgroup's counters, the clock, the
// heat. The thread stays on one processor, so that every reading compares like with like.
class SustainedRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A mask holding only the processor the thread is on now; pinning to it keeps every slice
        // reading the same cpuN files.
        cpu_set_t one;
        CPU_ZERO(&one);
        const int cpu = sched_getcpu();
        ASSERT_GE(cpu, 0);
        CPU_SET(cpu, &one);
        // The old mask is saved before it is narrowed, so TearDown can put it back; a failed
        // ASSERT here stops the test before any run.
        ASSERT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        // A relative path with no leading slash, so write() places it under root().
        cpu_ = "sys/devices/system/cpu/cpu" + std::to_string(cpu);
    }
    // Restores the affinity saved in SetUp.
    void TearDown() override { sched_setaffinity(0, sizeof saved_, &saved_); }

    // Creates the missing directories, then replaces the whole file with the text, written in
    // binary so it is not changed on the way.
    void write(const std::string &relative, const std::string &text) const
    {
        fs::create_directories((root() / relative).parent_path());
        std::ofstream(root() / relative, std::ios::binary) << text;
    }
    // A quiet machine: a v1 cpu controller mounted at /sys/fs/cgroup/cpu, this process in /box,
    // and a quota of 50000 over a period of 100000, which is 0.5 processors. The clock reads
    // 3000000 (read back as 3000 MHz), the throttle count is 7 and the zone reads 45000 (45 °C).
    void cool()
    {
        write("proc/self/mountinfo",
              "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n");
        write("proc/self/cgroup", "1:cpu:/box\n0::/\n");
        write("sys/fs/cgroup/cpu/cpu.stat", "nr_periods 0\nnr_throttled 0\nthrottled_time 0\n");
        write("sys/fs/cgroup/cpu/box/cpu.cfs_quota_us", "50000\n");
        write("sys/fs/cgroup/cpu/box/cpu.cfs_period_us", "100000\n");
        write("sys/fs/cgroup/cpu/box/cpu.stat", "nr_periods 3\nnr_throttled 0\nthrottled_time 0\n");
        write(cpu_ + "/cpufreq/scaling_cur_freq", "3000000\n");
        write(cpu_ + "/thermal_throttle/core_throttle_count", "7\n");
        write("sys/class/thermal/thermal_zone0/temp", "45000\n");
    }
    // Moves every counter at once: throttled periods 0 to 5, throttled time to 250000000 (summed
    // as 250 ms), clock down to 1800 MHz, throttle count 7 to 10 (3 events), temperature 95 °C.
    void heat()
    {
        write("sys/fs/cgroup/cpu/box/cpu.stat",
              "nr_periods 9\nnr_throttled 5\nthrottled_time 250000000\n");
        write(cpu_ + "/cpufreq/scaling_cur_freq", "1800000\n");
        write(cpu_ + "/thermal_throttle/core_throttle_count", "10\n");
        write("sys/class/thermal/thermal_zone0/temp", "95000\n");
    }
    // Uses a length of 3600 s in 0.03 s slices, so the run stops only when the callback sets
    // cancel; heat() runs once changeAfter slices are in, so the next slice reads the new files.
    SustainedResult run(std::size_t changeAfter, std::size_t slices)
    {
        TWHETSTONE whetstone;
        const SustainedRun sustained(whetstone, ConditionsProbe{KernelReader(root())},
                                     ThrottleReader(root()));
        // Shared by reference between the callback and Run; the six slices asserted below show
        // that Run checks it before starting another slice.
        std::atomic<bool> cancel = false;
        return sustained.Run(
            {3600, 0.03},
            [&](const std::vector<SustainedSlice> &sofar) {
                if (sofar.size() == changeAfter)
                    heat();
                cancel = sofar.size() == slices;
            },
            &cancel);
    }
    const fs::path &root() const { return temp_.path(); }

    // A directory named after the running test, so tests do not share files.
    test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    cpu_set_t saved_;
    std::string cpu_;
};

TEST_F(SustainedRunTest, HeatsUpAndThrottles)
{
    cool();
    const SustainedResult result = run(3, 6);
    EXPECT_TRUE(result.cancelled);
    ASSERT_EQ(result.slices.size(), 6u);
    for (std::size_t i = 0; i < result.slices.size(); ++i) {
        const SustainedSlice &slice = result.slices[i];
        SCOPED_TRACE("slice " + std::to_string(i));
        // Slices 0 to 2 run before heat() is called, so slice 3 is the first to read the changed
        // files.
        const bool hot = i >= 3;
        // Quota and Heat come from counters that moved, and they move only between the start and
        // end of slice 3; after that they stand still again.
        EXPECT_EQ(names(slice, R::Quota), i == 3);
        EXPECT_EQ(names(slice, R::Heat), i == 3);
        // ClockFall stays named while the clock stays low: (3000 - 1800) / 3000 is 40 % below the
        // top.
        EXPECT_EQ(names(slice, R::ClockFall), hot);
        EXPECT_EQ(slice.conditions.temperatureC, hot ? 95 : 45);
        EXPECT_EQ(slice.ClockMHz(), hot ? 1800 : 3000);
        EXPECT_EQ(slice.clockBelowTopPercent, hot ? 40 : 0);
        ASSERT_TRUE(slice.quota);
        // 5 - 0 throttled periods and 10 - 7 throttle events, both counted within slice 3 only.
        EXPECT_EQ(slice.quota->throttledPeriods, i == 3 ? 5u : 0u);
        EXPECT_EQ(slice.conditions.throttleEvents, i == 3 ? 3u : 0u);
    }
    EXPECT_EQ(result.summary.reasonSlices.at(R::Quota), 1);
    EXPECT_EQ(result.summary.reasonSlices.at(R::Heat), 1);
    EXPECT_EQ(result.summary.reasonSlices.at(R::ClockFall), 3);
    EXPECT_EQ(result.summary.hottestC, 95);
    EXPECT_EQ(result.summary.quotaThrottledMs, 250);
    ASSERT_TRUE(result.quota);
    // 50000 / 100000 = 0.5 processors.
    EXPECT_EQ(result.quota->Processors(), 0.5);
}

// Without sensors, counters or a cgroup, nothing is said about them: not known, never 0. The
// slices still follow each other without a gap, and every one computed the same answer.
TEST_F(SustainedRunTest, NothingToldNothingNamed)
{
    // No files are written at all: no mountinfo, cgroup, clock or sensor.
    const SustainedResult result = run(0, 4);
    ASSERT_EQ(result.slices.size(), 4u);
    double end = 0;
    for (const SustainedSlice &slice : result.slices) {
        EXPECT_FALSE(slice.conditions.temperatureC);
        EXPECT_FALSE(slice.ClockMHz());
        EXPECT_FALSE(slice.clockBelowTopPercent);
        EXPECT_FALSE(slice.quota);
        EXPECT_FALSE(slice.conditions.throttleEvents);
        for (const R reason : {R::Quota, R::Heat, R::ClockFall})
            EXPECT_FALSE(names(slice, reason));
        // Each slice starts where the previous one ended, beginning at 0.
        EXPECT_DOUBLE_EQ(slice.startSeconds, end);
        end = slice.startSeconds + slice.seconds;
        // A slice lasts at least its length of 0.03 s and holds at least one whole run.
        EXPECT_GE(slice.seconds, 0.03);
        EXPECT_GE(slice.runs, 1);
        EXPECT_GT(slice.kwips, 0);
        EXPECT_EQ(slice.answer, result.slices.front().answer);
    }
    // The run's length is the end of its last slice.
    EXPECT_DOUBLE_EQ(result.seconds, end);
    EXPECT_FALSE(result.answer.wrong) << result.answer.detail;
    // One sample per slice, and all of them agree.
    EXPECT_EQ(result.answer.samples.size(), 4u);
    EXPECT_EQ(result.answer.digest, result.slices.front().answer);
    EXPECT_FALSE(result.summary.hottestC);
    EXPECT_FALSE(result.summary.quotaThrottledMs);
    EXPECT_FALSE(result.quota);
}

// On the clock, every slice ends past its own tenth of a second since the start, so that the
// slices of runs started together line up; one held up is made up by those after it, and a slice
// begun past its end holds a single Whetstone run.
TEST_F(SustainedRunTest, OnTheClockASliceHeldUpIsMadeUp)
{
#ifdef CPUGAUGE_TESTS_EMULATED
    // The test counts on slices of 0.1 s holding several runs.
    GTEST_SKIP() << "under an emulator one Whetstone outlasts the slices this test counts";
#endif
    TWHETSTONE whetstone;
    const SustainedRun sustained(whetstone, ConditionsProbe{KernelReader(root())},
                                 ThrottleReader(root()));
    SustainedOptions options;
    options.seconds = 0.6;
    options.sliceSeconds = 0.1;
    options.onTheClock = true;
    // The first slice ends at 0.1 s or later, so the 250 ms pause puts the next start at 0.35 s or
    // later, past the 0.2 s and 0.3 s ends of slices 1 and 2.
    const SustainedResult result =
        sustained.Run(options, [](const std::vector<SustainedSlice> &sofar) {
            // Between the first slice and the second, past the third's start on the clock.
            if (sofar.size() == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
        });
    ASSERT_GE(result.slices.size(), 3u);
    for (std::size_t i = 0; i < result.slices.size(); ++i) {
        const SustainedSlice &slice = result.slices[i];
        // Slice i must end at (i + 1) tenths or later; 1e-9 allows for rounding in the sum of
        // tenths.
        EXPECT_GE(slice.startSeconds + slice.seconds, (i + 1) * 0.1 - 1e-9) << "slice " << i;
    }
    EXPECT_GE(result.slices[2].startSeconds, 0.3);
    // Slice 2 began after its end on the clock, so it holds a single run.
    EXPECT_EQ(result.slices[2].runs, 1);
}

// The run ends with the first slice that ends past its length, uncancelled.
TEST_F(SustainedRunTest, EndsPastItsLength)
{
    TWHETSTONE whetstone;
    const SustainedRun sustained(whetstone, ConditionsProbe{KernelReader(root())},
                                 ThrottleReader(root()));
    // A length of 0.2 s in slices of 0.05 s, with no callback and no cancel flag.
    const SustainedResult result = sustained.Run({0.2, 0.05});
    EXPECT_FALSE(result.cancelled);
    ASSERT_GE(result.slices.size(), 1u);
    EXPECT_GE(result.seconds, 0.2);
    // No slice starts once 0.2 s have passed, yet the last one runs on past that mark.
    EXPECT_LT(result.slices.back().startSeconds, 0.2);
}

} // namespace
