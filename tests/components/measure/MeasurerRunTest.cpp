#include "TempDir.h"
#include "base/Exception.h"
#include "cpu/CPU32.h"
#include "measure/Measurer.h"
#include "speed/CPU.h"
#include "speed/SpeedText.h"
#include "whetstone/Whetston.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

using Log = std::vector<std::string>;

// Not the defaults, so that a text made without the settings given shows.
const FormatSettings kSettings{",", ".", "\3"};

// The components a Measurer is given, each driven through its own seam: the Whetstone's clock
// lets the next of sampleMs pass over each sample, and logs its readings; the speed index comes
// from the fixture plug-in, copied with its host into a folder of the test's own, or from that
// folder left empty, where none loads.
class MeasurerRig {
public:
    MeasurerRig(std::vector<double> sampleMs, bool plugin)
        : folder_(testing::UnitTest::GetInstance()->current_test_info()->name()),
          sampleMs_(std::move(sampleMs))
    {
        auto *whetstone = new TWHETSTONE(&owner_);
        whetstone->SetTickSource([this] { return tick(); });
        auto *speed = new TCPU_Speed(&owner_);
        if (plugin) {
            fs::copy_file(FIXTURE_GOOD, folder_.path() / "CPU.dll");
            fs::copy_file(SPEED_HOST, folder_.path() / fs::path(SPEED_HOST).filename());
        }
        speed->SetSearchDirs({folder_.path()});
        measurer_.emplace(*new TCPU32(&owner_), *speed, *whetstone);
    }

    // Runs the measurement, logging each afterSample call; one that is given stopAt throws.
    MeasurementResult run(Measurement measurement, int repeat, int stopAt = 0)
    {
        return measurer_->Run(measurement, kSettings, repeat, [&](int taken) {
            log.push_back("after " + std::to_string(taken));
            if (taken == stopAt)
                throw Exception("Stopped");
        });
    }

    Log log;

private:
    double tick()
    {
        const bool start = readings_ % 2 == 0;
        log.push_back(start ? "sample start" : "sample end");
        if (!start)
            now_ += sampleMs_.at(readings_ / 2);
        ++readings_;
        return now_;
    }

    test::TempDir folder_;
    std::vector<double> sampleMs_;
    std::size_t readings_ = 0;
    double now_ = 1000;
    TComponent owner_;
    std::optional<Measurer> measurer_;
};

// What each sample logs: the Whetstone reads its clock at both ends of it.
Log sampleLog(Measurement measurement, int taken)
{
    Log log;
    if (measurement == Measurement::Whetstone)
        log = {"sample start", "sample end"};
    log.push_back("after " + std::to_string(taken));
    return log;
}

struct FigureCase {
    const char *name;
    Measurement measurement;
    std::vector<double> sampleMs; // the Whetstone's; one sample per entry
    int repeat;
    std::vector<std::size_t> median; // the samples the figure is the mean of
};

const FigureCase kFigureCases[] = {
    {"OneWhetstone", Measurement::Whetstone, {30}, 1, {0}},
    // A longer sample is a slower one: the middle one is the 20 ms sample.
    {"OddWhetstones", Measurement::Whetstone, {40, 10, 20}, 3, {2}},
    {"EvenWhetstones", Measurement::Whetstone, {10, 40, 20, 80}, 4, {1, 2}},
    {"Generation", Measurement::Cpu, {}, 3, {1}},
    {"Speed", Measurement::Speed, {}, 2, {0, 1}},
};

class MeasurerFigure : public testing::TestWithParam<FigureCase> {};
INSTANTIATE_TEST_SUITE_P(Table, MeasurerFigure, testing::ValuesIn(kFigureCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Each sample is taken, kept in order and reported to afterSample before the next; the figure is
// their median, shown as its measurement is shown.
TEST_P(MeasurerFigure, IsTheMedianOfItsSamplesInTheirOrder)
{
    const FigureCase &c = GetParam();
    MeasurerRig rig(c.sampleMs, c.measurement == Measurement::Speed);
    const MeasurementResult result = rig.run(c.measurement, c.repeat);

    Log expectedLog;
    for (int taken = 1; taken <= c.repeat; ++taken)
        for (const std::string &entry : sampleLog(c.measurement, taken))
            expectedLog.push_back(entry);
    EXPECT_EQ(rig.log, expectedLog);

    ASSERT_EQ(result.samples.size(), static_cast<std::size_t>(c.repeat));
    std::string text;
    switch (c.measurement) {
    case Measurement::Cpu: {
        const int generation = TCPU32().Generation();
        EXPECT_EQ(result.samples, std::vector<double>(c.repeat, generation));
        text = TCPU32::Text(generation);
        break;
    }
    case Measurement::Speed:
        EXPECT_EQ(result.samples, std::vector<double>(c.repeat, 250));
        text = SpeedText(250, kSettings);
        break;
    case Measurement::Whetstone: {
        // A sample's KWIPS are its work over its time, the same work in each.
        const double work = result.samples[0] * c.sampleMs[0];
        for (std::size_t i = 0; i < c.sampleMs.size(); ++i)
            EXPECT_DOUBLE_EQ(result.samples[i], work / c.sampleMs[i]) << "sample " << i + 1;
        text = WhetstoneText(result.value, kSettings);
        break;
    }
    }
    double median = 0;
    for (const std::size_t i : c.median)
        median += result.samples[i] / static_cast<double>(c.median.size());
    EXPECT_DOUBLE_EQ(result.value, median);
    EXPECT_DOUBLE_EQ(result.summary.median, median);
    EXPECT_EQ(result.text, text);
    EXPECT_EQ(result.measurement, c.measurement);
    EXPECT_EQ(result.conditions.timed, c.measurement != Measurement::Cpu);
    // Only the Whetstone computes an answer, one digest per sample.
    EXPECT_EQ(result.answer.has_value(), c.measurement == Measurement::Whetstone);
    if (result.answer) {
        EXPECT_EQ(result.answer->samples.size(), static_cast<std::size_t>(c.repeat));
    }
}

struct StopCase {
    const char *name;
    Measurement measurement;
    std::vector<double> sampleMs;
    int repeat;
    int stopAt; // the afterSample call that throws; 0 for none
    bool plugin;
    std::string message;
    Log log;
};

const StopCase kStopCases[] = {
    {"WhetstoneClockStandsStill",
     Measurement::Whetstone,
     {0},
     3,
     0,
     false,
     "Flie\u00dfkommadivision durch Null",
     {"sample start", "sample end"}},
    {"WhetstoneClockStandsStillInTheThirdSample",
     Measurement::Whetstone,
     {10, 10, 0},
     5,
     0,
     false,
     "Flie\u00dfkommadivision durch Null",
     {"sample start", "sample end", "after 1", "sample start", "sample end", "after 2",
      "sample start", "sample end"}},
    {"StoppedAfterTheSecondWhetstone",
     Measurement::Whetstone,
     {10, 10, 10, 10},
     4,
     2,
     false,
     "Stopped",
     {"sample start", "sample end", "after 1", "sample start", "sample end", "after 2"}},
    {"StoppedAfterTheFirstGeneration", Measurement::Cpu, {}, 3, 1, false, "Stopped", {"after 1"}},
    {"NoPlugin", Measurement::Speed, {}, 3, 0, false, "Cannot load CPU.dll ", {}},
    {"StoppedAfterTheFirstSpeed", Measurement::Speed, {}, 2, 1, true, "Stopped", {"after 1"}},
};

class MeasurerStop : public testing::TestWithParam<StopCase> {};
INSTANTIATE_TEST_SUITE_P(Table, MeasurerStop, testing::ValuesIn(kStopCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A failed sample, or an afterSample that throws (how a caller stops a run), ends the run there:
// no sample more is taken, and the caller gets the exception as it was thrown.
TEST_P(MeasurerStop, EndsAtTheFirstFailure)
{
    const StopCase &c = GetParam();
    MeasurerRig rig(c.sampleMs, c.plugin);
    try {
        rig.run(c.measurement, c.repeat, c.stopAt);
        ADD_FAILURE() << "the run ended without an error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), c.message);
    }
    EXPECT_EQ(rig.log, c.log);
}

} // namespace
