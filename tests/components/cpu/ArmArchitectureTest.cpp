/*
 * Checks how an Arm processor's architecture is named from a probe of the kernel's HWCAP and
 * HWCAP2 words and the text of /proc/cpuinfo. Each row builds an ArmProbe, turns it into a
 * generation with ArmArchitectureFrom, and turns that into a name with ArmArchitectureText. In
 * these rows SVE2 or SME in HWCAP2 gives ARMv9, even without HWCAP, and fp with asimd in HWCAP
 * gives ARMv8. Otherwise the first "CPU architecture" line of cpuinfo decides, and plain "ARM" is
 * given when nothing can be read.
 */
#include "cpu/ArmArchitecture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using cpugauge::ArmArchitectureFrom;
using cpugauge::ArmArchitectureText;
using cpugauge::ArmProbe;

namespace {

// AArch64's AT_HWCAP and AT_HWCAP2 bits, as the kernel's asm/hwcap.h numbers them.
constexpr std::uint64_t bit(int n)
{
    return std::uint64_t{1} << n;
}
constexpr std::uint64_t kFpAsimd = bit(0) | bit(1);
constexpr std::uint64_t kSve = bit(22);
// This bit is in HWCAP2, so it only means SVE2 as a probe's second word; in the first word, bit 1
// is part of kFpAsimd.
constexpr std::uint64_t kSve2 = bit(1);                                   // AT_HWCAP2
constexpr std::uint64_t kSme = bit(23);                                   // AT_HWCAP2
// Features that came after the first ARMv8, in HWCAP2, showing that they alone do not make ARMv9.
constexpr std::uint64_t kV8Later = bit(13) | bit(14) | bit(17) | bit(18); // I8MM, BF16, BTI, MTE

// One processor's entry as a 64-bit kernel writes it.
constexpr const char *kArm64Cpuinfo = "processor\t: 0\n"
                                      "BogoMIPS\t: 108.00\n"
                                      "Features\t: fp asimd evtstrm crc32 cpuid\n"
                                      "CPU implementer\t: 0x41\n"
                                      "CPU architecture: 8\n"
                                      "CPU variant\t: 0x0\n"
                                      "CPU part\t: 0xd08\n";
// What the emulator passes through on this build machine: the x86 host's own.
constexpr const char *kX86Cpuinfo = "processor\t: 0\n"
                                    "vendor_id\t: GenuineIntel\n"
                                    "cpu family\t: 6\n"
                                    "model name\t: Intel(R) Xeon(R) CPU\n"
                                    "flags\t\t: fpu vme de pse tsc msr pae mce cx8\n";

// One row: the two capability words and the cpuinfo text fed to the probe, and the name expected
// back.
struct ArmCase {
    const char *name;
    std::uint64_t hwcap;
    std::uint64_t hwcap2;
    const char *cpuinfo;
    const char *text;
};

// The cpuinfo rows show that the key must begin its line and be followed by its colon, and only
// the first such line counts. The version is the leading digits of the value, so "5TEJ" is ARMv5,
// and "?" or nothing is plain ARM.
const ArmCase kCases[] = {
    {"NothingReadIsArm", 0, 0, "", "ARM"},
    {"X86CpuinfoAloneIsArm", 0, 0, kX86Cpuinfo, "ARM"},
    {"AArch64HwcapIsArmv8", kFpAsimd, 0, "", "ARMv8"},
    {"AArch64HwcapBesideX86Cpuinfo", kFpAsimd, 0, kX86Cpuinfo, "ARMv8"},
    {"SveWithoutSve2IsArmv8", kFpAsimd | kSve, 0, "", "ARMv8"},
    {"LaterV8FeaturesStayArmv8", kFpAsimd, kV8Later, kArm64Cpuinfo, "ARMv8"},
    {"Sve2IsArmv9", kFpAsimd | kSve, kSve2, "", "ARMv9"},
    {"SmeWithoutSveIsArmv9", kFpAsimd, kSme, "", "ARMv9"},
    {"Sve2OverCpuinfoEight", kFpAsimd | kSve, kSve2 | kV8Later, kArm64Cpuinfo, "ARMv9"},
    {"Hwcap2WithoutHwcapStillCounts", 0, kSve2, "", "ARMv9"},
    {"Arm64CpuinfoAloneIsArmv8", 0, 0, kArm64Cpuinfo, "ARMv8"},
    {"EarliestArm64KernelsSayAArch64", 0, 0, "CPU architecture: AArch64\n", "ARMv8"},
    {"Armv7Kernel", 0, 0, "Processor\t: ARMv7 Processor rev 4 (v7l)\nCPU architecture: 7\n",
     "ARMv7"},
    {"OldKernelWithProfileLetters", 0, 0, "CPU architecture: 5TEJ\n", "ARMv5"},
    {"LastLineWithoutNewline", 0, 0, "processor\t: 0\nCPU architecture: 8", "ARMv8"},
    {"FirstProcessorCounts", 0, 0, "CPU architecture: 7\nCPU architecture: 8\n", "ARMv7"},
    {"UnreadableValueIsArm", 0, 0, "CPU architecture: ?\n", "ARM"},
    {"EmptyValueIsArm", 0, 0, "CPU architecture:\n", "ARM"},
    {"LongerKeyIsNotTheArchitecture", 0, 0, "CPU architecture revision: 9\n", "ARM"},
    {"KeyInsideAnotherLineIsNot", 0, 0, "model name\t: CPU architecture: 9\n", "ARM"},
};

class ArmArchitectureTest : public testing::TestWithParam<ArmCase> {};

INSTANTIATE_TEST_SUITE_P(Answers, ArmArchitectureTest, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ArmArchitectureTest, NamesTheArchitecture)
{
    const ArmCase &c = GetParam();
    EXPECT_EQ(ArmArchitectureText(ArmArchitectureFrom(ArmProbe{c.hwcap, c.hwcap2, c.cpuinfo})),
              c.text);
}

TEST(ArmArchitecture, TheGenerationIsTheVersionAndZeroWhenUnknown)
{
    // The generation is the bare version number that the name is built from: SVE2 over a cpuinfo
    // saying 8 gives 9.
    EXPECT_EQ(ArmArchitectureFrom(ArmProbe{kFpAsimd, kSve2, kArm64Cpuinfo}), 9);
    EXPECT_EQ(ArmArchitectureFrom(ArmProbe{0, 0, "CPU architecture: 7\n"}), 7);
    // With nothing probed the generation is 0, which the rows above name plain "ARM".
    EXPECT_EQ(ArmArchitectureFrom(ArmProbe{}), 0);
}

} // namespace
