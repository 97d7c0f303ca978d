#include "cores/SustainedMeasurer.h"

#include "TempDir.h"
#include "base/Exception.h"
#include "cores/AllowanceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

using R = SustainedReason;

// The stand-in worker (FakeCoreWorker.cpp) in a folder of the test's own, answering as the
// script says; each summed slice as the measurer shows it.
class SustainedRig {
public:
    explicit SustainedRig(const std::vector<std::string> &script)
        : worker_(folder_.path() / fs::path(FAKE_CORE_WORKER).filename())
    {
        std::ofstream lines(folder_.path() / "script", std::ios::binary);
        for (const std::string &line : script)
            lines << line << '\n';
        fs::copy_file(FAKE_CORE_WORKER, worker_);
    }

    SustainedResult run(const std::vector<int> &cpus, double seconds = 1,
                        const std::atomic<bool> *cancel = nullptr,
                        std::function<void()> afterSlice = {})
    {
        SustainedOptions options;
        options.seconds = seconds;
        options.sliceSeconds = 0.05;
        return SustainedMeasurer(worker_).Run(
            cpus, options,
            [&](const SustainedSlice &sum) {
                shown.push_back(sum.kwips);
                if (afterSlice)
                    afterSlice();
            },
            cancel);
    }

    std::vector<double> shown;

private:
    test::TempDir folder_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    fs::path worker_;
};

bool names(const SustainedSlice &slice, SustainedReason reason)
{
    return std::find(slice.reasons.begin(), slice.reasons.end(), reason) != slice.reasons.end();
}

#ifdef __linux__
// The processes this one started and has not yet waited for, over all its threads.
int childProcesses()
{
    int count = 0;
    for (const auto &task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream file(task.path() / "children");
        std::string pid;
        while (file >> pid)
            ++count;
    }
    return count;
}
#endif

} // namespace

// Each time slice is shown as soon as both processors have ended it, as the sum of theirs, and
// the run holds as many as both ended. Another program's task seen through a slice is not the
// other worker's: two workers and their reader are the program's own.
TEST(SustainedMeasurer, TwoProcessorsSumPerSlice)
{
    SustainedRig rig({"0.1 ready slices=1000,900,800", "1.1 ready slices=500,400,300,200"});
    const SustainedResult result = rig.run({0, 1});
    EXPECT_EQ(rig.shown, (std::vector<double>{1500, 1300, 1100}));
    EXPECT_EQ(result.processors, 2);
    ASSERT_EQ(result.slices.size(), 3u);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.summary.peakKwips, 1500);
    EXPECT_FALSE(result.answer.wrong) << result.answer.detail;
    for (const SustainedSlice &slice : result.slices)
        EXPECT_FALSE(names(slice, R::OtherProgram));
}

// A worker alone has no task of its own beside it: the other one is another program's.
TEST(SustainedMeasurer, OneProcessorNamesAnotherProgramBesideIt)
{
    SustainedRig rig({"3.1 ready slices=1000,990"});
    const SustainedResult result = rig.run({3});
    EXPECT_EQ(rig.shown, (std::vector<double>{1000, 990}));
    EXPECT_EQ(result.processors, 1);
    ASSERT_EQ(result.slices.size(), 2u);
    for (const SustainedSlice &slice : result.slices)
        EXPECT_TRUE(names(slice, R::OtherProgram));
    EXPECT_EQ(result.summary.reasonSlices.at(R::OtherProgram), 2);
}

// A worker that fails, or says something else than a slice, fails the run, named by its
// processor.
TEST(SustainedMeasurer, AWorkerThatFailsFailsTheRun)
{
    const std::pair<std::string, std::string> cases[] = {
        {"1.1 ready error:lost-its-processor", "lost-its-processor"},
        {"1.1 error:refused", "refused"},
        {"1.1 junk", "its worker did not start"},
        {"1.1 ready junk", "its worker gave no reading"},
        {"1.1 ready exit", "its worker stopped answering"},
    };
    for (const auto &[script, why] : cases) {
        SCOPED_TRACE(script);
        SustainedRig rig({"0.1 ready slices=1000,900", script});
        try {
            rig.run({0, 1});
            ADD_FAILURE() << "no error";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), "The sustained run on processor 1 failed");
            EXPECT_EQ(error.Details(), why);
        }
    }
}

// The real worker on a processor this program may use, stopped after its second slice: killed at
// once, with the slices it ended kept.
TEST(SustainedMeasurer, CancelEndsTheWorkerAndKeepsTheSlicesSoFar)
{
    const std::vector<int> usable = AllowanceReader().Read().Usable();
    ASSERT_FALSE(usable.empty());
    SustainedRig rig({std::to_string(usable.front()) + ".1 real"});
    std::atomic<bool> cancel = false;
    const SustainedResult result =
        rig.run({usable.front()}, 3600, &cancel, [&] { cancel = rig.shown.size() == 2; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_GE(result.slices.size(), 2u);
    EXPECT_EQ(result.slices.size(), rig.shown.size());
    EXPECT_FALSE(result.answer.wrong) << result.answer.detail;
    for (const SustainedSlice &slice : result.slices) {
        EXPECT_GT(slice.kwips, 0);
        EXPECT_GE(slice.runs, 1);
    }
#ifdef __linux__
    EXPECT_EQ(childProcesses(), 0);
#endif
}
