#include "SpeedIndex.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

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

TEST(SpeedPlugin, ExportsOnlySpeed)
{
    std::unique_ptr<FILE, int (*)(FILE *)> nm(
        popen("nm -D --defined-only --format=just-symbols '" CPU_DLL "'", "r"), pclose);
    ASSERT_TRUE(nm);
    std::string symbols;
    char line[256];
    while (std::fgets(line, sizeof line, nm.get()))
        symbols += line;
    EXPECT_EQ(symbols, "Speed\n");
}

TEST(SpeedPlugin, MeasuresANonZeroIndex)
{
    void *library = dlopen(CPU_DLL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto speed = reinterpret_cast<std::uint16_t (*)()>(dlsym(library, "Speed"));
    ASSERT_NE(speed, nullptr);
    const std::uint16_t first = speed();
    const std::uint16_t second = speed();
    dlclose(library);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
}

} // namespace
