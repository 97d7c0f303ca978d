#include "CliOptions.h"
#include "CliProcessFixture.h"
#include "PrometheusSeries.h"
#include "history/HistoryStore.h"
#include "history/SqliteDatabase.h"

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include "PrivateMounts.h"

#include <sys/mount.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace cpugauge::test {
namespace {

// The program with a history of its own in the test's folder.
class CliHistoryTest : public CliProcessTest {
protected:
    void SetUp() override
    {
        CliProcessTest::SetUp();
        // The listing's times are local.
#ifdef _WIN32
        _wputenv_s(L"LOCALAPPDATA", (dir_ / "state").c_str());
        _putenv_s("TZ", "UTC");
#else
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        setenv("TZ", "UTC", 1);
#endif
    }
    void TearDown() override
    {
#ifdef _WIN32
        _wputenv_s(L"LOCALAPPDATA", localAppData_.c_str());
        _putenv_s("TZ", "");
#else
        unsetenv("XDG_STATE_HOME");
        unsetenv("TZ");
#endif
    }

    // Runs made up for the history: five clean runs, then one at `factor` times their speed.
    void seed(double factor, const std::string &latestKernel)
    {
        std::vector<StoredRun> runs;
        for (int i = 0; i < 6; ++i) {
            StoredRun run;
            run.timeMs = 1'700'000'000'000 + i * 60'000;
            run.measurement = "whetstone";
            for (int s = 0; s < 5; ++s)
                run.samples.push_back((i == 5 ? factor : 1) * (6e6 + s * 10'000));
            run.value = run.samples[2];
            run.elapsedMs = 1250;
            run.version = "1.0.0.0";
            run.fingerprint.kernel = i == 5 ? latestKernel : "6.1.0-17-amd64";
            runs.push_back(run);
        }
        runs[1].notes = {"it had the processor for only 51 % of its run time"};
        runs.insert(runs.begin() + 1, runs[0]); // five clean ones still
        store_.Save(runs);
    }

    // Whetstone runs a minute apart, stretch after stretch: each (count, level, kernel) is that
    // many runs at that level times 6 million, scattering by 0.1 % in a fixed pattern.
    struct Stretch {
        int runs;
        double level;
        const char *kernel;
    };
    void seedStretches(const std::vector<Stretch> &stretches)
    {
        std::vector<StoredRun> runs;
        for (const Stretch &stretch : stretches)
            for (int i = 0; i < stretch.runs; ++i) {
                StoredRun run;
                run.timeMs = 1'700'000'000'000 + static_cast<std::int64_t>(runs.size()) * 60'000;
                run.measurement = "whetstone";
                const double offset = static_cast<double>(runs.size() * 37 % 21) / 10 - 1;
                run.samples = {6e6 * stretch.level * (1 + offset / 1000)};
                run.value = run.samples[0];
                run.fingerprint.kernel = stretch.kernel;
                runs.push_back(run);
            }
        store_.Save(runs);
    }

    static std::string bytesOf(const std::filesystem::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string fileBytes() const
    {
        return bytesOf(store_.File());
    }

    const HistoryStore store_{dir_ / "state" / "cpugauge" / "history.sqlite3"};
#ifdef _WIN32
    const std::wstring localAppData_ = _wgetenv(L"LOCALAPPDATA") ? _wgetenv(L"LOCALAPPDATA") : L"";
#endif
};

TEST_F(CliHistoryTest, KeepsEachRunUnlessToldNotTo)
{
    ASSERT_EQ(run("whetstone"), 0) << err_;
    EXPECT_EQ(err_, "");
    ASSERT_EQ(store_.Runs().size(), 1u);
    EXPECT_EQ(store_.Runs()[0].measurement, "whetstone");
    ASSERT_EQ(run("--no-save whetstone --repeat 2"), 0) << err_;
    ASSERT_EQ(store_.Runs().size(), 1u);
    ASSERT_EQ(run("cpu whetstone --repeat 3"), 0) << err_;
    const auto runs = store_.Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].samples.size(), 3u);
    EXPECT_FALSE(runs[2].fingerprint.kernel.empty());
}

// A sustained run is kept as a measurement of its own, listed only when named and never compared.
TEST_F(CliHistoryTest, KeepsASustainedRunAsItsOwnMeasurement)
{
    ASSERT_EQ(run("sustained --for 5 --json"), 0) << err_;
    const auto sustained = nlohmann::json::parse(out_)["sustained"];
    const auto runs = store_.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].measurement, "sustained");
    EXPECT_DOUBLE_EQ(runs[0].value, sustained["sustained_kwips"].get<double>());
    ASSERT_EQ(runs[0].samples.size(), sustained["slices"].size());
    for (std::size_t i = 0; i < runs[0].samples.size(); ++i)
        EXPECT_DOUBLE_EQ(runs[0].samples[i], sustained["slices"][i]["kwips"].get<double>());
    ASSERT_EQ(run("history --json"), 0) << err_;
    EXPECT_TRUE(nlohmann::json::parse(out_)["runs"].empty()) << out_;
    ASSERT_EQ(run("history --json sustained"), 0) << err_;
    EXPECT_EQ(nlohmann::json::parse(out_)["runs"].size(), 1u) << out_;
    EXPECT_EQ(run("compare"), 0) << err_;
    EXPECT_EQ(out_.find("sustained"), std::string::npos) << out_;
}

// The measurement is shown, the reason goes to standard error, the file stays as it was.
TEST_F(CliHistoryTest, AHistoryItCannotReadIsLeftAloneAndTheFigureStillShown)
{
    std::filesystem::create_directories(store_.File().parent_path());
    std::ofstream(store_.File(), std::ios::binary) << "my own notes\n";
    ASSERT_EQ(run("whetstone"), 0);
    EXPECT_NE(out_.find("Whetstones Index: "), std::string::npos) << out_;
    EXPECT_NE(err_.find("cpugauge-cli: history not saved: " + store_.File().string() +
                        " is not a history cpugauge can read"),
              std::string::npos)
        << err_;
    EXPECT_EQ(fileBytes(), "my own notes\n");
    EXPECT_EQ(run("history"), 1);
    EXPECT_NE(err_.find("cpugauge-cli: history not read: "), std::string::npos) << err_;
}

// The figures are out before the save waits for a history that another program holds; the save
// goes through once that program lets go.
TEST_F(CliHistoryTest, PrintsTheFiguresBeforeWaitingForALockedHistory)
{
    store_.Save({});
    auto holder = std::make_unique<SqliteDatabase>(store_.File(),
                                                   SqliteDatabase::Mode::ReadWriteCreate, 1000);
    holder->Exec("BEGIN EXCLUSIVE");
    const std::string command = std::string(CLI_EMULATOR) + " " + program_.string() + " cpu 2>" +
                                (dir_ / "stderr").string();
    FILE *const output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    char line[256] = "";
    const bool printed = std::fgets(line, sizeof line, output) != nullptr;
    holder.reset();
    EXPECT_EQ(pclose(output), 0);
    ASSERT_TRUE(printed);
    EXPECT_EQ(std::string(line).substr(0, 10), "CPU Type: ");
    EXPECT_EQ(bytesOf(dir_ / "stderr"), "");
    EXPECT_EQ(store_.Runs().size(), 1u);
}

#ifndef _WIN32
// A history that is no file at all is refused at once, never waited on.
TEST_F(CliHistoryTest, RefusesAHistoryThatIsNoRegularFile)
{
    std::filesystem::create_directories(store_.File().parent_path());
    ASSERT_EQ(mkfifo(store_.File().c_str(), 0644), 0);
    runAs_ = "timeout 60"; // would otherwise wait for a writer for ever
    const std::string reason =
        store_.File().string() + " is not a regular file; it was left as it is\n";
    for (const char *command : {"history", "compare"}) {
        EXPECT_EQ(run(command), 1) << command;
        EXPECT_EQ(err_, "cpugauge-cli: history not read: " + reason) << command;
    }
    EXPECT_EQ(run("cpu"), 0);
    EXPECT_EQ(err_, "cpugauge-cli: history not saved: " + reason);
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(store_.File())));
}

// In a folder that cannot be written, the history is read as the file holds it: runs still in
// its -wal cannot be read there, and the listing says so.
TEST_F(CliHistoryTest, SaysWhenRunsInItsWalCannotBeRead)
{
    if (!PrivateMounts())
        GTEST_SKIP() << "no mount namespace of our own here";
    const std::filesystem::path folder = store_.File().parent_path();
    std::filesystem::create_directories(folder);
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m"), 0);
    const std::unique_ptr<const char, void (*)(const char *)> unmount(
        folder.c_str(), [](const char *path) { umount2(path, MNT_DETACH); });
    seed(1, "6.1.0-17-amd64");
    {
        // One more run, left in the -wal, as a save that another program was reading through.
        SqliteDatabase db(store_.File(), SqliteDatabase::Mode::ReadWriteCreate, 1000);
        db.Exec("INSERT INTO runs (time_ms, measurement, value, text, elapsed_ms, samples, doubts, "
                "conditions, version, cpu_vendor, cpu_family, cpu_model, cpu_stepping, "
                "microcode, kernel, hypervisor, governor, cpus_allowed) SELECT time_ms + 1, "
                "measurement, value, text, elapsed_ms, samples, doubts, conditions, version, "
                "cpu_vendor, cpu_family, cpu_model, cpu_stepping, microcode, kernel, "
                "hypervisor, governor, cpus_allowed FROM runs ORDER BY id DESC LIMIT 1");
    }
    std::filesystem::remove(store_.File().string() + "-shm");
    ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    const std::string file = store_.File().string();
    const std::string warning = "cpugauge-cli: history not read whole: " + file +
                                "-wal cannot be read where its folder cannot be written; the "
                                "runs kept in it and not yet in " +
                                file + " are left out\n";
    EXPECT_EQ(run("history --json"), 1);
    EXPECT_EQ(err_, warning);
    EXPECT_EQ(nlohmann::json::parse(out_)["runs"].size(), 7u);
    EXPECT_EQ(run("compare whetstone"), 1);
    EXPECT_EQ(err_, warning);
    EXPECT_NE(out_.find("Whetstones Index: "), std::string::npos) << out_;
}
#endif

TEST_F(CliHistoryTest, ListsTheRunsOldestFirstAndMarksTheDoubtfulOnes)
{
    seed(1, "6.1.0-17-amd64");
    ASSERT_EQ(run("history"), 0) << err_;
    EXPECT_NE(
        out_.find(
            "22:14:20  whetstone  6,020,000.00  doubtful: it had the processor for only 51 %"),
        std::string::npos)
        << out_;
    ASSERT_EQ(run("history --json"), 0) << err_;
    const auto json = nlohmann::json::parse(out_);
    ASSERT_EQ(json["runs"].size(), 7u);
    EXPECT_EQ(json["runs"][2]["doubtful"], true);
    EXPECT_EQ(json["runs"][0]["time"], "2023-11-14T22:13:20Z");
    EXPECT_EQ(json["runs"][6]["samples"].size(), 5u);
    EXPECT_EQ(json["runs"][6]["elapsed_ms"], 1250);
    EXPECT_EQ(json["runs"][6]["version"], "1.0.0.0");
}

// The band is that of the latest run's machine alone, whose runs here never vary.
TEST_F(CliHistoryTest, PlotsTheBandOfTheLatestRunsMachine)
{
    std::vector<StoredRun> runs;
    for (int i = 0; i < 10; ++i) {
        StoredRun run;
        run.timeMs = 1'700'000'000'000 + i * 60'000;
        run.measurement = "whetstone";
        run.samples = {i < 5 ? 3e6 : 6e6};
        run.value = run.samples[0];
        run.fingerprint.cpuModel = i < 5 ? "85" : "106";
        runs.push_back(run);
    }
    store_.Save(runs);
    const auto plot = dir_ / "plot.svg";
    ASSERT_EQ(run("history --plot " + plot.string() + " whetstone"), 0) << err_;
    const std::string svg = bytesOf(plot);
    const auto band = svg.find("<rect class=\"band\"");
    ASSERT_NE(band, std::string::npos) << svg;
    const std::string rect = svg.substr(band, svg.find("/>", band) - band);
    EXPECT_NE(rect.find(" height=\"0.00\""), std::string::npos) << rect;
}

constexpr const char *kKernel17 = "6.1.0-17-amd64", *kKernel18 = "6.1.0-18-amd64";

// The plot's times are the listing's: in the same time zone, written alike. Ten hours east of
// UTC, the runs of the evening of 14 November are the next morning's.
TEST_F(CliHistoryTest, PlotsTimesAsTheListingWritesThem)
{
#ifdef _WIN32
    _putenv_s("TZ", "XYZ-10");
#else
    setenv("TZ", "XYZ-10", 1);
#endif
    seedStretches({{6, 1, kKernel17}});
    const auto plot = dir_ / "plot.svg";
    ASSERT_EQ(run("history whetstone --plot " + plot.string()), 0) << err_;
    EXPECT_EQ(out_.substr(0, 20), "2023-11-15 08:13:20 ") << out_;
    const std::string svg = bytesOf(plot);
    EXPECT_NE(svg.find(">Time (2023-11-15)</text>"), std::string::npos) << svg;
    for (const char *tick : {">08:14</text>", ">08:18</text>"})
        EXPECT_NE(svg.find(tick), std::string::npos) << tick << '\n' << svg;
}

// A plot that cannot be written says why as the Prometheus file does, and costs the listing
// nothing but the status.
TEST_F(CliHistoryTest, SaysWhyThePlotCouldNotBeWritten)
{
    seedStretches({{3, 1, kKernel17}});
    const auto plot = dir_ / "missing" / "x.svg";
    EXPECT_EQ(run("history whetstone --plot " + plot.string()), 1);
    EXPECT_EQ(std::count(out_.begin(), out_.end(), '\n'), 3) << out_;
    const std::string prefix = "cpugauge-cli: write error: " + plot.string() + ": ";
#ifdef _WIN32
    EXPECT_TRUE(err_.starts_with(prefix) && err_.size() > prefix.size() + 1) << err_;
#else
    EXPECT_EQ(err_, prefix + std::strerror(ENOENT) + "\n");
#endif
    EXPECT_FALSE(std::filesystem::exists(plot.parent_path()));
}

TEST_F(CliHistoryTest, ComparesAndFailsWhenSlowerThanAllowed)
{
    seed(0.9, "6.1.0-17-amd64");
    EXPECT_EQ(run("compare --fail-if-slower 5"), 3) << err_;
    EXPECT_NE(out_.find("Whetstones Index: slower by 10.0 % (Student's t over the runs: "),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("CPU Speed ( NOT Mhz !): not comparable: no run is stored"),
              std::string::npos)
        << out_;
    EXPECT_EQ(run("compare --fail-if-slower 15 whetstone"), 0);
    // The speed index has no runs: a gate that could not compare it has not passed.
    EXPECT_EQ(run("compare --fail-if-slower 15"), CliOptions::kNotComparedStatus);
    EXPECT_EQ(run("compare"), 0); // no gate asked for
    ASSERT_EQ(run("compare --json whetstone"), 0);
    const auto json = nlohmann::json::parse(out_);
    EXPECT_EQ(json["whetstone"]["verdict"], "slower");
    EXPECT_NEAR(json["whetstone"]["change_percent"].get<double>(), -10, 1e-9);
    EXPECT_EQ(json["whetstone"]["earlier_runs"], 5);
    EXPECT_LT(json["whetstone"]["p_value"].get<double>(), 0.05);
    EXPECT_EQ(json["whetstone"]["smallest_change_percent"], 1); // runs that never varied
    EXPECT_TRUE(json["whetstone"]["since"].is_null());
}

// "Did the kernel update make it slower?" is answered, not refused.
TEST_F(CliHistoryTest, ComparesAcrossAKernelUpdateAndNamesIt)
{
    seed(0.5, "6.1.0-18-amd64");
    EXPECT_EQ(run("compare --fail-if-slower 5 whetstone"), CliOptions::kSlowerStatus);
    EXPECT_EQ(out_.rfind("Whetstones Index: slower by 50.0 % since the kernel changed from "
                         "6.1.0-17-amd64 to 6.1.0-18-amd64 (Student's t over the runs: ",
                         0),
              0u)
        << out_;
    ASSERT_EQ(run("compare --json whetstone"), 0);
    EXPECT_EQ(nlohmann::json::parse(out_)["whetstone"]["since"],
              "the kernel changed from 6.1.0-17-amd64 to 6.1.0-18-amd64");
}

// A step where the kernel changed is named with it; a step with no change on the machine, alone.
TEST_F(CliHistoryTest, ListsTheStepsInTheRunsAndTheChangeAtEach)
{
    seedStretches({{12, 1, kKernel17}, {12, 0.96, kKernel18}, {12, 1, kKernel18}});
    ASSERT_EQ(run("history --changes whetstone"), 0) << err_;
    EXPECT_EQ(out_, "2023-11-14 22:25:20  whetstone  -4.0 %  (over 99.9 % confidence)  the kernel "
                    "changed from 6.1.0-17-amd64 to 6.1.0-18-amd64\n"
                    "2023-11-14 22:37:20  whetstone  +4.2 %  (over 99.9 % confidence)\n");

    ASSERT_EQ(run("history --changes --json"), 0) << err_;
    const auto json = nlohmann::json::parse(out_);
    EXPECT_EQ(json["file"], store_.File().string());
    const auto &changes = json["changes"];
    ASSERT_EQ(changes.size(), 2u) << out_;
    for (const auto &change : changes) {
        std::vector<std::string> keys;
        for (const auto &[key, value] : change.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"changed", "confidence", "measurement", "percent",
                                                  "time"}));
        EXPECT_EQ(change["measurement"], "whetstone");
        EXPECT_GT(change["confidence"].get<double>(), 99.9);
    }
    EXPECT_EQ(changes[0]["time"], "2023-11-14T22:25:20Z");
    EXPECT_NEAR(changes[0]["percent"].get<double>(), -4, 0.1);
    EXPECT_EQ(changes[0]["changed"], "the kernel changed from 6.1.0-17-amd64 to 6.1.0-18-amd64");
    EXPECT_EQ(changes[1]["time"], "2023-11-14T22:37:20Z");
    EXPECT_NEAR(changes[1]["percent"].get<double>(), 4.2, 0.1);
    EXPECT_TRUE(changes[1]["changed"].is_null());
}

// Each measurement says so when it has none; the generation, read and never timed, is not
// looked at unless named.
TEST_F(CliHistoryTest, SaysWhenTheRunsShowNoStep)
{
    seedStretches({{24, 1, kKernel17}, {12, 1, kKernel18}});
    ASSERT_EQ(run("history --changes"), 0) << err_;
    EXPECT_EQ(out_, "speed: no run is kept\n"
                    "whetstone: no step in its 36 clean runs on the latest run's machine\n");
    ASSERT_EQ(run("history --changes cpu"), 0) << err_;
    EXPECT_EQ(out_, "cpu: the processor generation is read, not timed\n");
    ASSERT_EQ(run("history --changes --json"), 0) << err_;
    EXPECT_EQ(nlohmann::json::parse(out_)["changes"], nlohmann::json::array());
}

// The latest run is like the nine since the kernel update; the runs show the update's step.
TEST_F(CliHistoryTest, ComparesAndNamesTheStepTheRunsShow)
{
    seedStretches({{12, 1, kKernel17}, {10, 0.96, kKernel18}});
    ASSERT_EQ(run("compare whetstone"), 0) << err_;
    EXPECT_EQ(out_.rfind("Whetstones Index: no change beyond 1.0 % (", 0), 0u) << out_;
    EXPECT_NE(out_.find("); the runs show a step of -4.0 % on 2023-11-14 (over 99.9 % confidence) "
                        "when the kernel changed from 6.1.0-17-amd64 to 6.1.0-18-amd64\n"),
              std::string::npos)
        << out_;
    ASSERT_EQ(run("compare --json whetstone"), 0) << err_;
    const auto json = nlohmann::json::parse(out_).at("whetstone");
    EXPECT_EQ(json["verdict"], "no change");
    ASSERT_TRUE(json["trend"].is_object()) << out_;
    EXPECT_EQ(json["trend"]["time"], "2023-11-14T22:25:20Z");
    EXPECT_NEAR(json["trend"]["percent"].get<double>(), -4, 0.1);
    EXPECT_GT(json["trend"]["confidence"].get<double>(), 99.9);
    EXPECT_EQ(json["trend"]["changed"], "the kernel changed from 6.1.0-17-amd64 to 6.1.0-18-amd64");
}

std::size_t countOf(const std::map<std::string, double> &series, const std::string &prefix)
{
    return static_cast<std::size_t>(std::count_if(
        series.begin(), series.end(), [&](const auto &s) { return s.first.starts_with(prefix); }));
}

// The file tells the machine as its history keeps it, and the latest step in its clean runs of
// each measurement, with the time of the first run after it, whether this run is kept or not;
// no step where its runs hold none.
TEST_F(CliHistoryTest, PrometheusFileCarriesTheMachineAndTheLatestStepInItsRuns)
{
    const auto file = dir_ / "cpugauge.prom";
    ASSERT_EQ(run("whetstone --prometheus " + file.string()), 0) << err_;
    const StoredRun real = store_.Runs().at(0);
    auto series = SeriesOf(file);
    const Fingerprint &f = real.fingerprint;
    EXPECT_EQ(
        series["cpugauge_machine_info{cpu_vendor=\"" + f.cpuVendor + "\",cpu_family=\"" +
               f.cpuFamily + "\",cpu_model=\"" + f.cpuModel + "\",cpu_stepping=\"" + f.cpuStepping +
               "\",microcode=\"" + f.microcode + "\",kernel=\"" + f.kernel + "\"}"],
        1);
    EXPECT_EQ(countOf(series, "cpugauge_machine_info"), 1u);
    EXPECT_EQ(countOf(series, "cpugauge_step_"), 0u);

    // Hourly runs of this machine, the last half a fifth slower, a doubtful one at a third of the
    // speed among the first. At the level this machine measures now, so that the run this test
    // adds is no step; and many, so that a busy machine that slows it or the first without a note
    // (Windows counts a process's time too coarsely to tell) does not hide the step.
    constexpr int kPlanted = 65, kFirstSlower = 33;
    std::vector<StoredRun> runs;
    for (int i = 0; i < kPlanted; ++i) {
        StoredRun made = real;
        made.timeMs = real.timeMs - (kPlanted - i) * 3'600'000LL;
        made.samples = {i == 4 ? real.value / 3 : i < kFirstSlower ? real.value : real.value * 0.8};
        made.value = made.samples[0];
        made.notes.clear();
        if (i == 4)
            made.notes = {"it had the processor for only 31 % of its run time"};
        runs.push_back(made);
    }
    std::filesystem::remove(store_.File());
    store_.Save(runs);
    for (const char *kept : {"--no-save ", ""}) {
        ASSERT_EQ(run(std::string(kept) + "whetstone --prometheus " + file.string()), 0) << err_;
        series = SeriesOf(file);
        const double ratio = store_.Runs().back().value / real.value;
        if (*kept == '\0' && (ratio < 0.5 || ratio > 1.5))
            GTEST_SKIP() << "the machine's load put the kept run at " << ratio
                         << " of the first, an outlier that hides any step";
        EXPECT_NEAR(series["cpugauge_step_percent{measurement=\"whetstone\"}"], -20, 1e-9) << kept;
        EXPECT_EQ(series["cpugauge_step_time_seconds{measurement=\"whetstone\"}"],
                  static_cast<double>(runs[kFirstSlower].timeMs) / 1000)
            << kept;
        EXPECT_EQ(countOf(series, "cpugauge_step_"), 2u) << kept;
    }
}

// A history it cannot read costs the steps alone: the figures and the machine are written, and
// the status is that of the measurement.
TEST_F(CliHistoryTest, PrometheusFileWithoutAHistoryToReadHasNoSteps)
{
    std::filesystem::create_directories(store_.File().parent_path());
    std::ofstream(store_.File(), std::ios::binary) << "my own notes\n";
    const auto file = dir_ / "cpugauge.prom";
    for (const char *kept : {"--no-save ", ""}) {
        ASSERT_EQ(run(std::string(kept) + "whetstone --prometheus " + file.string()), 0) << err_;
        const auto series = SeriesOf(file);
        EXPECT_EQ(series.count("cpugauge_whetstone_kwips"), 1u) << kept;
        EXPECT_EQ(countOf(series, "cpugauge_machine_info{"), 1u) << kept;
        EXPECT_EQ(countOf(series, "cpugauge_step_"), 0u) << kept;
    }
    EXPECT_EQ(fileBytes(), "my own notes\n");
}

// An earlier run planted in the history, made from a real one with one thing changed.
struct PlantedCase {
    const char *name;
    bool otherDigest, otherSoftware, otherProcessor;
    bool wrong;
};

void PrintTo(const PlantedCase &c, std::ostream *out)
{
    *out << c.name;
}

class PlantedAnswerTest : public CliHistoryTest, public testing::WithParamInterface<PlantedCase> {};

// A later run must compute what the earlier runs of the same software on the same processor
// computed; other software or another processor may compute otherwise.
TEST_P(PlantedAnswerTest, OnlyTheSameSoftwareOnTheSameProcessorMustAgree)
{
    const PlantedCase &c = GetParam();
    ASSERT_EQ(run("whetstone"), 0) << err_;
    StoredRun planted = store_.Runs().at(0);
    ASSERT_EQ(planted.answer, "same");
    ASSERT_EQ(planted.digest.size(), 16u);
    if (c.otherDigest)
        planted.digest.back() = planted.digest.back() == '0' ? '1' : '0';
    if (c.otherSoftware)
        planted.software += " and something else";
    if (c.otherProcessor)
        planted.fingerprint.cpuModel += "1";
    std::filesystem::remove(store_.File());
    store_.Save({planted});

    ASSERT_EQ(run("--json whetstone"), c.wrong ? 4 : 0) << out_ << err_;
    const auto json = nlohmann::json::parse(out_);
    EXPECT_EQ(json["whetstone"]["answer"], c.wrong ? "wrong" : "same") << out_;
    const auto runs = store_.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].answer, c.wrong ? "wrong" : "same");
    if (!c.wrong)
        return;
    EXPECT_EQ(json["whetstone"]["answer_detail"],
              "this run computed " + runs[1].digest +
                  ", the earlier run of the same software on this processor computed " +
                  planted.digest)
        << out_;
    EXPECT_NE(err_.find("cpugauge-cli: Wrong answer from the Whetstone on "), std::string::npos)
        << err_;
    EXPECT_EQ(run("compare whetstone"), 0);
    EXPECT_EQ(out_, "Whetstones Index: not comparable: the latest run computed a wrong answer\n");
    EXPECT_EQ(run("history whetstone"), 0);
    EXPECT_NE(out_.substr(out_.rfind('\n', out_.size() - 2)).find("  whetstone  wrong answer"),
              std::string::npos)
        << out_;
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedAnswerTest,
                         testing::Values(PlantedCase{"OtherDigest", true, false, false, true},
                                         PlantedCase{"SameDigest", false, false, false, false},
                                         PlantedCase{"OtherSoftware", true, true, false, false},
                                         PlantedCase{"OtherProcessor", true, false, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliHistoryTest, RefusesOptionsThatDoNotGoTogether)
{
    for (const char *arguments :
         {"--plot x.svg", "compare --plot x.svg", "history --repeat 3", "--fail-if-slower 5",
          "compare --fail-if-slower x", "compare --fail-if-slower 101", "history --no-save",
          "--changes", "compare --changes", "history --changes=yes"}) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_NE(err_.find("Try 'cpugauge-cli --help'."), std::string::npos) << arguments;
    }
    EXPECT_FALSE(std::filesystem::exists(store_.File()));
}

} // namespace
} // namespace cpugauge::test
