/*
 * Tests a ThermalReader pointed at a temporary root holding a fake sysfs tree, checking the
 * hottest temperature and the summed throttle count it reports. The fixture writes files under the
 * root, creating their folders, and `throttles` lays out one processor's package id and counters.
 * Each test builds the tree, then constructs a reader; files rewritten after construction must
 * show in later reads, so the reader reads the files on each call.
 */
#include "conditions/ThermalReader.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

class ThermalReaderTest : public testing::Test {
protected:
    void write(const std::string &relative, const std::string &text) const
    {
        fs::create_directories((root() / relative).parent_path());
        // The stream truncates an existing file, so a second write replaces the earlier value.
        std::ofstream(root() / relative, std::ios::binary) << text;
    }
    void throttles(int cpu, int package, const std::string &core, const std::string &packageCount)
    {
        const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(cpu);
        write(dir + "/topology/physical_package_id", std::to_string(package) + "\n");
        write(dir + "/thermal_throttle/core_throttle_count", core + "\n");
        write(dir + "/thermal_throttle/package_throttle_count", packageCount + "\n");
        // Every processor gets a total time of 999, yet no expected count includes it, so only the
        // two count files are summed.
        write(dir + "/thermal_throttle/core_throttle_total_time_ms", "999\n");
    }
    const fs::path &root() const { return temp_.path(); }

    // Named after the running test, so each test gets its own tree.
    test::TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Two packages: cpu0 and cpu1 share package 0, cpu2 is package 1. A package's count shows in the
// folder of each of its processors and counts once.
TEST_F(ThermalReaderTest, HeatsUpAndThrottles)
{
    write("sys/class/thermal/thermal_zone0/temp", "45000\n");
    write("sys/class/thermal/thermal_zone1/temp", "52500\n");
    write("sys/class/thermal/cooling_device0/cur_state", "90000\n");
    write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    write("sys/class/hwmon/hwmon0/temp1_input", "48000\n");
    write("sys/class/hwmon/hwmon0/temp1_crit", "100000\n");
    write("sys/class/hwmon/hwmon0/temp2_input", "51000\n");
    write("sys/class/hwmon/hwmon1/name", "acpitz\n");
    throttles(0, 0, "2", "5");
    throttles(1, 0, "1", "5");
    throttles(2, 1, "0", "3");
    const ThermalReader reader(root());
    // Zone1's 52500 millidegrees is the highest temperature; the cooling device's 90000 and the
    // crit limit of 100000 are not counted as temperatures.
    EXPECT_EQ(reader.ReadHottestC(), 52.5);
    // Core counts 2, 1 and 0 add per processor; package 0's 5 counts once despite showing under
    // cpu0 and cpu1, plus package 1's 3.
    EXPECT_EQ(reader.ReadThrottleCount(), 2u + 1 + 0 + 5 + 3);

    write("sys/class/hwmon/hwmon0/temp2_input", "97000\n");
    throttles(0, 0, "6", "9");
    throttles(1, 0, "1", "9");
    EXPECT_EQ(reader.ReadHottestC(), 97);
    EXPECT_EQ(reader.ReadThrottleCount(), 6u + 1 + 0 + 9 + 3);
}

// Folders with nothing to read, and a reader with an empty root, give no value rather than zero.
TEST_F(ThermalReaderTest, NoSensorIsNotKnownNeverZero)
{
    fs::create_directories(root() / "sys/class/thermal");
    fs::create_directories(root() / "sys/class/hwmon/hwmon0");
    write("sys/class/hwmon/hwmon0/name", "nvme\n");
    write("sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n");
    const ThermalReader reader(root());
    EXPECT_EQ(reader.ReadHottestC(), std::nullopt);
    EXPECT_EQ(reader.ReadThrottleCount(), std::nullopt);

    const ThermalReader nowhere{fs::path()};
    EXPECT_EQ(nowhere.ReadHottestC(), std::nullopt);
    EXPECT_EQ(nowhere.ReadThrottleCount(), std::nullopt);
}

// A sensor that fails to read (hwmon inputs answer with an error while their device sleeps) or
// reads garbage is left out; below freezing is a reading like any other.
TEST_F(ThermalReaderTest, OnlyReadingsThatParseCount)
{
    write("sys/class/thermal/thermal_zone0/temp", "hot\n");
    write("sys/class/hwmon/hwmon0/temp1_input", "-5000\n");
    write("sys/class/hwmon/hwmon0/temp2_input", "\n");
    write("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count", "x\n");
    const ThermalReader reader(root());
    // Only the -5000 reading parses, giving -5.
    EXPECT_EQ(reader.ReadHottestC(), -5);
    EXPECT_EQ(reader.ReadThrottleCount(), std::nullopt);

    write("sys/class/hwmon/hwmon0/temp1_input", "cold\n");
    EXPECT_EQ(reader.ReadHottestC(), std::nullopt);
}

} // namespace
