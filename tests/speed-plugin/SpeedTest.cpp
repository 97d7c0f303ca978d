#include "SpeedIndex.h"
#include "speed-host/SharedLibrary.h"
#include "speed/CPU.h"
#include "speed/SpeedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using cpugauge::SpeedIndexHundredths;

namespace {

TEST(SpeedIndex, ScalesAgainstTheReference)
{
    EXPECT_EQ(SpeedIndexHundredths(cpugauge::kReferenceRoundsPerSecond), 100);
    EXPECT_EQ(SpeedIndexHundredths(5e8), 5000);
    EXPECT_EQ(SpeedIndexHundredths(123'456'789.0), 1235);
    EXPECT_EQ(SpeedIndexHundredths(40'000.0), 0); // 0.4 hundredths
    EXPECT_EQ(SpeedIndexHundredths(60'000.0), 1); // 0.6 hundredths
}

TEST(SpeedIndex, SaturatesInsteadOfWrapping)
{
    EXPECT_EQ(SpeedIndexHundredths(6553.5e6), 65535);
    EXPECT_EQ(SpeedIndexHundredths(6553.6e6), 65535);
    EXPECT_EQ(SpeedIndexHundredths(1e15), 65535);
    EXPECT_EQ(SpeedIndexHundredths(HUGE_VAL), 65535);
    EXPECT_EQ(SpeedIndexHundredths(0.0), 0);
    EXPECT_EQ(SpeedIndexHundredths(NAN), 0);
}

#if !defined(                                                                                      \
    _WIN32) // a Windows DLL's export table is read by the host's objdump, see CMakeLists.txt
TEST(SpeedPlugin, ExportsOnlyItsEntryPoints)
{
    std::unique_ptr<FILE, int (*)(FILE *)> nm(
        popen("nm -D --defined-only --format=just-symbols '" CPU_DLL "'", "r"), pclose);
    ASSERT_TRUE(nm);
    std::string symbols;
    char line[256];
    while (std::fgets(line, sizeof line, nm.get()))
        symbols += line;
    EXPECT_EQ(symbols, "Speed\nSpeedSampled\n");
}
#endif

TEST(SpeedPlugin, MeasuresANonZeroIndex)
{
    cpugauge::SharedLibrary library;
    ASSERT_TRUE(library.Open(std::filesystem::absolute(CPU_DLL))) << library.Error();
    auto speed = reinterpret_cast<cpugauge::SpeedPlugin::Function>(
        library.Symbol(cpugauge::SpeedPlugin::kSymbol));
    ASSERT_NE(speed, nullptr) << library.Error();
    const std::uint16_t first = speed();
    const std::uint16_t second = speed();
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
}

// The host reads the conditions at every boundary the plug-in tells: right before the first
// sample and after each one, in order, and learns which one the index was made of.
TEST(SpeedPlugin, TellsItsSamplesApart)
{
    cpugauge::SharedLibrary library;
    ASSERT_TRUE(library.Open(std::filesystem::absolute(CPU_DLL))) << library.Error();
    auto sampled = reinterpret_cast<cpugauge::SpeedPlugin::SampledFunction>(
        library.Symbol(cpugauge::SpeedPlugin::kSampledSymbol));
    ASSERT_NE(sampled, nullptr) << library.Error();
    std::vector<int> told;
    int kept = -2;
    const auto tell = [](void *context, int finished) {
        static_cast<std::vector<int> *>(context)->push_back(finished);
    };
    EXPECT_GT(sampled(tell, &told, &kept), 0);
    ASSERT_GE(told.size(), 2u);
    for (std::size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(told[i], static_cast<int>(i));
    EXPECT_GE(kept, 0);
    EXPECT_LT(kept, static_cast<int>(told.size()) - 1);
    EXPECT_GT(sampled(nullptr, nullptr, nullptr), 0);
}

#if !defined(_WIN32)
// Through its host, the index comes with the conditions of the sample it was made of and what
// the other samples went through.
TEST(SpeedPlugin, ReadThroughTheHostItIsJudgedByItsKeptSample)
{
    cpugauge::TCPU_Speed speed;
    speed.SetSearchDirs({std::filesystem::absolute(CPU_DLL).parent_path()});
    const auto reading = speed.Read();
    EXPECT_GT(reading.value, 0);
    ASSERT_TRUE(reading.conditions);
    ASSERT_TRUE(reading.others);
    EXPECT_EQ(reading.others->count, 8);
    EXPECT_GT(reading.others->conditions.elapsedMs, reading.conditions->elapsedMs);
}
#endif

} // namespace
