/*
 * Runs CoresMeasurer end to end against a per-test folder that holds kernel files for processors 0
 * and 1 and a copied worker program driven by a script file. CoresRig writes the folder, runs the
 * measurer and records every progress call. Tables then check each processor's samples, failures
 * and start counts, the overall efficiency and the progress steps. Further tests check that an
 * empty outcome throws and that cancelling stops the run, either at a chosen step or while a
 * worker hangs.
 */
#include "cores/CoresMeasurer.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

using Steps = std::vector<std::pair<int, int>>; // the progress calls: done, total

// Processors 0 and 1 in kernel files below a folder of the test's own, measured with the
// stand-in worker copied there (FakeCoreWorker.cpp), which answers as the script says.
class CoresRig {
public:
    // FAKE_CORE_WORKER is a path supplied by the build. With processors false no online file is
    // written, so the system lists no processor. Script lines are joined one per line into the
    // file "script" below the folder.
    explicit CoresRig(const std::vector<std::string> &script, bool processors = true)
        : folder_(testing::UnitTest::GetInstance()->current_test_info()->name()),
          worker_(folder_.path() / fs::path(FAKE_CORE_WORKER).filename())
    {
        if (processors)
            write("sys/devices/system/cpu/online", "0-1\n");
        std::string lines;
        for (const std::string &line : script)
            lines += line + "\n";
        write("script", lines);
        fs::copy_file(FAKE_CORE_WORKER, worker_);
    }

    // A new measurer is built on every call, with both readers rooted at the rig's folder. The
    // wrapper records each progress call in steps before passing it on, so tests can compare the
    // exact sequence.
    CoresResult run(int repeat, const std::atomic<bool> *cancel = nullptr,
                    const CoresMeasurer::Progress &progress = {})
    {
        const auto logged = [&](int done, int total) {
            steps.emplace_back(done, total);
            if (progress)
                progress(done, total);
        };
        return CoresMeasurer(worker_, AllowanceReader(folder_.path()), KernelReader(folder_.path()))
            .Run(repeat, logged, cancel);
    }

    // How often the processor's worker was started.
    int starts(int cpu) const
    {
        int count = 0;
        // When the file does not exist the read fails and count stays 0, so an unstarted processor
        // reads as zero starts.
        std::ifstream(folder_.path() / ("started-" + std::to_string(cpu))) >> count;
        return count;
    }

    const fs::path &folder() const { return folder_.path(); }

    // Every progress call of run, in order, as (done, total).
    Steps steps;

private:
    void write(const fs::path &relative, const std::string &text) const
    {
        fs::create_directories((folder_.path() / relative).parent_path());
        std::ofstream(folder_.path() / relative, std::ios::binary) << text;
    }

    test::TempDir folder_;
    fs::path worker_;
};

// Each processor alone, then both together, two samples each.
constexpr int kRepeat = 2;
// Two processors with two samples each alone, plus two rounds together: 2 * 2 + 2 = 6 progress
// steps.
constexpr int kAllSteps = 2 * kRepeat + kRepeat;
// The expectations below pair the first token's .1 with samples alone and .2 with samples together
// for that processor. The median of two samples is their mean, for example (100 + 120) / 2 = 110.
const std::string kAlone0 = "0.1 ready 100 120";    // median 110
const std::string kTogether0 = "0.2 ready 90 70";   // 80
const std::string kAlone1 = "1.1 ready 300 260";    // 280
const std::string kTogether1 = "1.2 ready 200 240"; // 220

// Expected row content: the failure text (empty when measured), the samples alone and together,
// and how often the worker was started.
struct RowAnswers {
    std::string failure;
    std::vector<double> alone, together;
    int starts;
};

// One script with both processors' expected rows, the efficiency (absent when none can be given),
// whether a wrong answer is reported, and how many progress steps happen.
struct WorkerCase {
    const char *name;
    std::vector<std::string> script;
    RowAnswers cpu0, cpu1;
    std::optional<double> efficiency;
    bool wrongAnswer;
    int steps;
};

// Processor 1 measured fully, started once alone and once together.
const RowAnswers kMeasured1{"", {300, 260}, {200, 240}, 2};
const char *const kStopped = "its worker stopped answering";

// With every worker answering, the efficiency is (80 + 220) / (110 + 280) = 300 / 390. A start
// that fails or never reports ready leaves one start and two steps fewer, and only processor 1
// counts: 220 / 280. An error in place of the first sample costs one step. Samples taken before a
// worker stops stay in the row. When both of processor 1's answers differ, no efficiency is given
// at all.
const WorkerCase kWorkerCases[] = {
    {"EveryWorkerAnswers",
     {kAlone0, kTogether0, kAlone1, kTogether1},
     {"", {100, 120}, {90, 70}, 2},
     kMeasured1,
     (80.0 + 220) / (110 + 280),
     false,
     kAllSteps},
    // A processor that fails alone is not started again; the total is the others'.
    {"RefusedAtTheStart",
     {"0.1 error:refused", kAlone1, kTogether1},
     {"refused", {}, {}, 1},
     kMeasured1,
     220.0 / 280,
     false,
     kAllSteps - kRepeat},
    {"NotReady",
     {"0.1 junk", kAlone1, kTogether1},
     {"its worker did not start", {}, {}, 1},
     kMeasured1,
     220.0 / 280,
     false,
     kAllSteps - kRepeat},
    {"EndsAfterTheFirstSampleAlone",
     {"0.1 ready 100 exit", kAlone1, kTogether1},
     {kStopped, {100}, {}, 1},
     kMeasured1,
     220.0 / 280,
     false,
     kAllSteps},
    {"NoReadingAlone",
     {"0.1 ready 100 junk", kAlone1, kTogether1},
     {"its worker gave no reading", {100}, {}, 1},
     kMeasured1,
     220.0 / 280,
     false,
     kAllSteps},
    {"ErrorInsteadOfASample",
     {"0.1 ready error:lost-its-processor", kAlone1, kTogether1},
     {"lost-its-processor", {}, {}, 1},
     kMeasured1,
     220.0 / 280,
     false,
     kAllSteps - 1},
    {"EndsAfterTheFirstSampleTogether",
     {kAlone0, "0.2 ready 90 exit", kAlone1, kTogether1},
     {kStopped, {100, 120}, {90}, 2},
     kMeasured1,
     220.0 / 280,
     false,
     kAllSteps},
    // A wrong answer is no figure, but a result all the same.
    {"OneSampleComputesAnotherAnswer",
     {kAlone0, kTogether0, kAlone1, "1.2 ready 200/7 240"},
     {"", {100, 120}, {90, 70}, 2},
     {"", {300, 260}, {200, 240}, 2},
     80.0 / 110,
     true,
     kAllSteps},
    {"TheProcessorsDisagree",
     {kAlone0, kTogether0, "1.1 ready 300/7 260/7", "1.2 ready 200/7 240/7"},
     {"", {100, 120}, {90, 70}, 2},
     {"", {300, 260}, {200, 240}, 2},
     std::nullopt,
     true,
     kAllSteps},
};

void expectRow(const CoreRow &row, const RowAnswers &expected)
{
    EXPECT_EQ(row.failure, expected.failure);
    EXPECT_EQ(row.aloneSamples, expected.alone);
    EXPECT_EQ(row.togetherSamples, expected.together);
}

class CoresWorkers : public testing::TestWithParam<WorkerCase> {};
INSTANTIATE_TEST_SUITE_P(Table, CoresWorkers, testing::ValuesIn(kWorkerCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Each processor's row holds what its worker answered alone and what its second worker answered
// beside the others, or why it has no figures; the efficiency is of the rows with figures.
TEST_P(CoresWorkers, EachRowHoldsItsWorkersAnswers)
{
    const WorkerCase &c = GetParam();
    CoresRig rig(c.script);
    const CoresResult result = rig.run(kRepeat);

    // Rows come back in processor order, one per online processor.
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].cpu, 0);
    EXPECT_EQ(result.rows[1].cpu, 1);
    {
        SCOPED_TRACE("processor 0");
        expectRow(result.rows[0], c.cpu0);
        EXPECT_EQ(rig.starts(0), c.cpu0.starts);
    }
    {
        SCOPED_TRACE("processor 1");
        expectRow(result.rows[1], c.cpu1);
        EXPECT_EQ(rig.starts(1), c.cpu1.starts);
    }
    EXPECT_EQ(result.repeat, kRepeat);
    EXPECT_EQ(result.WrongAnswer(), c.wrongAnswer);
    // ASSERT keeps an absent efficiency from being dereferenced.
    ASSERT_EQ(result.efficiency.has_value(), c.efficiency.has_value());
    if (c.efficiency) {
        EXPECT_DOUBLE_EQ(*result.efficiency, *c.efficiency);
    }
    // The expected steps run 1..c.steps, each against the full total, which does not shrink when a
    // processor fails.
    Steps steps;
    for (int done = 1; done <= c.steps; ++done)
        steps.emplace_back(done, kAllSteps);
    EXPECT_EQ(rig.steps, steps);
}

// With nothing to show, the run is an error that says why.
TEST(CoresMeasurer, NothingMeasuredIsAnError)
{
    struct Case {
        bool processors;
        std::string message, details;
    };
    // Without an online file there is nothing to measure. With both processors refusing, the
    // details name processor 0's failure.
    for (const Case &c : {Case{false, "No processor to measure",
                               "the system lists no processor that is online and allowed"},
                          Case{true, "No processor could be measured",
                               "processor 0 could not be measured: refused"}}) {
        CoresRig rig({"0.1 error:refused", "1.1 error:refused"}, c.processors);
        try {
            rig.run(kRepeat);
            // Reached only when run returns instead of throwing.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), c.message);
            EXPECT_EQ(error.Details(), c.details);
        }
    }
}

struct CancelCase {
    const char *name;
    std::vector<std::string> script;
    int cancelAtStep; // 0: when a worker hangs
    int starts0, starts1;
};

// Cancelling at step 1 leaves processor 0 started once and processor 1 never started. Step 5 is
// the first sample together, after both have been started twice. A worker whose script says hang
// is cancelled from outside.
const CancelCase kCancelCases[] = {
    {"WhileAlone", {kAlone0, kTogether0, kAlone1, kTogether1}, 1, 1, 0},
    {"WhileTogether", {kAlone0, kTogether0, kAlone1, kTogether1}, 2 * kRepeat + 1, 2, 2},
    {"WhileAWorkerHangs", {"0.1 ready hang", kAlone1, kTogether1}, 0, 1, 0},
};

class CoresCancel : public testing::TestWithParam<CancelCase> {};
INSTANTIATE_TEST_SUITE_P(Table, CoresCancel, testing::ValuesIn(kCancelCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A cancelled run takes no sample more and starts no worker more; it ends in CoresCancelled.
TEST_P(CoresCancel, EndsTheRun)
{
    const CancelCase &c = GetParam();
    CoresRig rig(c.script);
    std::atomic<bool> cancel = false;
    std::thread watcher;
    // The watcher polls every 10 ms for the "hanging" file and sets cancel once it exists. It
    // gives up waiting after a minute and cancels anyway, so a hang can never block the test
    // forever.
    if (c.cancelAtStep == 0)
        watcher = std::thread([&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!fs::exists(rig.folder() / "hanging") &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            cancel = true;
        });
    // The progress callback sets cancel at the chosen step. With cancelAtStep 0 it never matches,
    // since done starts at 1.
    EXPECT_THROW(rig.run(kRepeat, &cancel,
                         [&](int done, int) {
                             if (done == c.cancelAtStep)
                                 cancel = true;
                         }),
                 CoresCancelled);
    // A joinable std::thread must be joined before it is destroyed, or the program terminates.
    if (watcher.joinable())
        watcher.join();
    // No progress call may follow the cancelling step.
    Steps steps;
    for (int done = 1; done <= c.cancelAtStep; ++done)
        steps.emplace_back(done, kAllSteps);
    EXPECT_EQ(rig.steps, steps);
    EXPECT_EQ(rig.starts(0), c.starts0);
    EXPECT_EQ(rig.starts(1), c.starts1);
}

} // namespace
