#include "CliProcessFixture.h"
#include "PrivateMounts.h"
#include "history/HistoryStore.h"
#include "history/SqliteDatabase.h"

#include <nlohmann/json.hpp>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace cpugauge::test {
namespace {

// The program with a history of its own in the test's folder.
class CliHistoryTest : public CliProcessTest {
protected:
    void SetUp() override
    {
        CliProcessTest::SetUp();
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        setenv("TZ", "UTC", 1); // the listing's times are local
    }
    void TearDown() override
    {
        unsetenv("XDG_STATE_HOME");
        unsetenv("TZ");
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
            run.fingerprint.kernel = i == 5 ? latestKernel : "6.1.0-17-amd64";
            runs.push_back(run);
        }
        runs[1].notes = {"it had the processor for only 51 % of its run time"};
        runs.insert(runs.begin() + 1, runs[0]); // five clean ones still
        store_.Save(runs);
    }

    static std::string bytesOf(const std::filesystem::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string fileBytes() const { return bytesOf(store_.File()); }

    const HistoryStore store_{dir_ / "state" / "cpugauge" / "history.sqlite3"};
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

// The measurement is shown, the reason goes to standard error, the file stays as it was.
TEST_F(CliHistoryTest, AHistoryItCannotReadIsLeftAloneAndTheFigureStillShown)
{
    std::filesystem::create_directories(store_.File().parent_path());
    std::ofstream(store_.File()) << "my own notes\n";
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
    EXPECT_EQ(run("compare --fail-if-slower 15"), 0);
    ASSERT_EQ(run("compare --json whetstone"), 0);
    const auto json = nlohmann::json::parse(out_);
    EXPECT_EQ(json["whetstone"]["verdict"], "slower");
    EXPECT_NEAR(json["whetstone"]["change_percent"].get<double>(), -10, 1e-9);
    EXPECT_EQ(json["whetstone"]["earlier_runs"], 5);
    EXPECT_LT(json["whetstone"]["p_value"].get<double>(), 0.05);
}

TEST_F(CliHistoryTest, SaysWhyRunsAreNotComparable)
{
    seed(0.5, "6.1.0-18-amd64");
    EXPECT_EQ(run("compare --fail-if-slower 5 whetstone"), 0);
    EXPECT_EQ(out_, "Whetstones Index: not comparable: the kernel changed (6.1.0-17-amd64 to "
                    "6.1.0-18-amd64)\n");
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
          "compare --fail-if-slower x", "compare --fail-if-slower 101", "history --no-save"}) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_NE(err_.find("Try 'cpugauge-cli --help'."), std::string::npos) << arguments;
    }
    EXPECT_FALSE(std::filesystem::exists(store_.File()));
}

} // namespace
} // namespace cpugauge::test
