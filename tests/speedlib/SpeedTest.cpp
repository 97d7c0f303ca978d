/*
 * Checks how a measured rate of rounds per second becomes an index in hundredths, and that the
 * plug-in exports only its Speed entry point and measures a non-zero index when loaded by absolute
 * path through SharedLibrary and called twice.
 */
#include "SpeedIndex.h"
#include "host/SharedLibrary.h"
#include "speed/SpeedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using cpugauge::SpeedIndexHundredths;

namespace {

TEST(SpeedIndex, ScalesAgainstTheReference)
{
    EXPECT_EQ(SpeedIndexHundredths(cpugauge::kReferenceRoundsPerSecond), 100);
    EXPECT_EQ(SpeedIndexHundredths(5e8), 5000);
    // These expectations imply a reference of 1e7 rounds per second: 123,456,789 gives 1234.57
    // hundredths, rounded to the nearest, 1235.
    EXPECT_EQ(SpeedIndexHundredths(123'456'789.0), 1235);
    EXPECT_EQ(SpeedIndexHundredths(40'000.0), 0); // 0.4 hundredths
    EXPECT_EQ(SpeedIndexHundredths(60'000.0), 1); // 0.6 hundredths
}

TEST(SpeedIndex, SaturatesInsteadOfWrapping)
{
    // 6553.5e6 lands exactly on 65535, the largest 16-bit value; anything above clamps there,
    // while zero and NaN give 0.
    EXPECT_EQ(SpeedIndexHundredths(6553.5e6), 65535);
    EXPECT_EQ(SpeedIndexHundredths(6553.6e6), 65535);
    EXPECT_EQ(SpeedIndexHundredths(1e15), 65535);
    EXPECT_EQ(SpeedIndexHundredths(HUGE_VAL), 65535);
    EXPECT_EQ(SpeedIndexHundredths(0.0), 0);
    EXPECT_EQ(SpeedIndexHundredths(NAN), 0);
}

#if !defined(                                                                                      \
    _WIN32) // a Windows DLL's export table is read by the host's objdump, see CMakeLists.txt
TEST(SpeedPlugin, ExportsOnlySpeed)
{
    // Lists only the defined dynamic symbols, one name per line, so the whole output must equal
    // "Speed\n".
    std::unique_ptr<FILE, int (*)(FILE *)> nm(
        popen("nm -D --defined-only --format=just-symbols '" CPU_DLL "'", "r"), pclose);
    ASSERT_TRUE(nm);
    std::string symbols;
    char line[256];
    while (std::fgets(line, sizeof line, nm.get()))
        symbols += line;
    EXPECT_EQ(symbols, "Speed\n");
}
#endif

TEST(SpeedPlugin, MeasuresANonZeroIndex)
{
    cpugauge::SharedLibrary library;
    ASSERT_TRUE(library.Open(std::filesystem::absolute(CPU_DLL))) << library.Error();
    auto speed = reinterpret_cast<cpugauge::SpeedPlugin::Function>(
        library.Symbol(cpugauge::SpeedPlugin::kSymbol));
    ASSERT_NE(speed, nullptr) << library.Error();
    // A second call in the same loaded library must also give a non-zero index.
    const std::uint16_t first = speed();
    const std::uint16_t second = speed();
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
}

} // namespace
