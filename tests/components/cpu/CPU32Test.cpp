/*
 * Checks TCPU32's names for x86 generations and for other machines. Table rows feed GenerationFrom
 * a CpuProbe, made of whether the alignment-check flag toggles, whether the ID flag toggles, and
 * CPUID leaf 1's EAX, and name the result with GenerationText. Where the CPU probe is built in,
 * live tests compare ProbeCPU and DetectCPU with the kernel's "cpu family", and check that GetCPU
 * gives the same text on every read and ignores SetCPU.
 */
#include "cpu/CPU32.h"
#include "cpu/DetectCPU.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#if defined(__aarch64__)
#include <sys/auxv.h>
#endif

using cpugauge::CpuProbe;
using cpugauge::GenerationFrom;
using cpugauge::TCPU32;

namespace {

struct ProbeCase {
    const char *name;
    CpuProbe probe;
    const char *text;
};

// CPUID leaf 1 EAX: stepping 3:0, model 7:4, family 11:8, extended model 19:16, extended
// family 27:20.
constexpr unsigned leaf1(unsigned family, unsigned extendedFamily = 0)
{
    // Model 1 and stepping 2 fill the low byte, so only the family fields vary; for example,
    // leaf1(15, 0x0B) is 0x00B00F12.
    return (extendedFamily << 20) | (family << 8) | 0x12;
}

// Without a toggling alignment-check flag it is an 80386 whatever else is set, and with it but no
// ID flag an 80486. Otherwise the base family decides and the extended family is ignored.
const ProbeCase kProbeCases[] = {
    {"NoAlignmentCheckIs80386", {false, false, 0}, "80386"},
    {"NoAlignmentCheckWinsOverId", {false, true, leaf1(6)}, "80386"},
    {"NoIdIs80486", {true, false, 0}, "80486"},
    {"Family4Is80486", {true, true, leaf1(4)}, "80486"},
    {"Family5IsPentium", {true, true, leaf1(5)}, "Pentium"},
    {"Family6", {true, true, leaf1(6)}, "P 6"},
    {"Family15", {true, true, leaf1(15)}, "P15"},
    {"ExtendedFamilyShowsBaseFamily", {true, true, leaf1(15, 0x0B)}, "P15"},
    {"Family0", {true, true, leaf1(0)}, "P 0"},
};

class CPU32ProbeTest : public testing::TestWithParam<ProbeCase> {};

INSTANTIATE_TEST_SUITE_P(Outcomes, CPU32ProbeTest, testing::ValuesIn(kProbeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(CPU32ProbeTest, NamesTheGeneration)
{
    EXPECT_EQ(TCPU32::GenerationText(GenerationFrom(GetParam().probe)), GetParam().text);
}

// Other processors have no generation to name: the machine, never an x86 name for generation 0.
TEST(CPU32, OtherProcessorsAreNamedByTheMachine)
{
    EXPECT_EQ(TCPU32::MachineText("riscv64"), "riscv64");
    EXPECT_EQ(TCPU32::MachineText(""), "unknown processor");
}

TEST(CPU32, OtherGenerationsUseTheirLowEightBits)
{
    // Only 0x0F of 0x10F counts, so it is named like family 15.
    EXPECT_EQ(TCPU32::GenerationText(0x10F), "P15");
}

#if CPUGAUGE_HAS_CPU_PROBE

int kernelFamily()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("cpu family", 0) == 0)
            return std::stoi(line.substr(line.find(':') + 1));
    return -1;
}

TEST(CPU32, DetectsTheBaseFamilyTheKernelReports)
{
#ifdef CPUGAUGE_TESTS_EMULATED
    GTEST_SKIP() << "runs under an emulator, whose processor is not the kernel's";
#endif
    const int family = kernelFamily();
#ifdef _WIN32
    if (family < 0)
        GTEST_SKIP() << "no /proc/cpuinfo to compare with (only Wine passes the kernel's through)";
#endif
    ASSERT_GE(family, 0) << "no cpu family in /proc/cpuinfo";
    const CpuProbe probe = cpugauge::ProbeCPU();
    EXPECT_TRUE(probe.alignmentCheckToggles);
    EXPECT_TRUE(probe.idToggles);
    // The kernel's family adds the extended family above 15, while DetectCPU gives the base
    // family, so any family above 15 is compared as 15.
    EXPECT_EQ(cpugauge::DetectCPU(), family > 15 ? 15 : family);
}

TEST(CPU32, EveryReadProbesAndGivesTheSameText)
{
    TCPU32 cpu;
    const std::string first = cpu.GetCPU();
    // A second read must not differ from the first, since every read probes afresh.
    EXPECT_EQ(cpu.GetCPU(), first);
    EXPECT_EQ(first, TCPU32::GenerationText(cpugauge::DetectCPU()));
    // The measurement layer's path: the generation, then its text.
    EXPECT_EQ(TCPU32::GenerationText(cpu.Generation()), first);
}

TEST(CPU32, AssigningTheTextChangesNothing)
{
    TCPU32 cpu;
    const std::string before = cpu.GetCPU();
    cpu.SetCPU("80286");
    EXPECT_EQ(cpu.GetCPU(), before);
}

#endif

#if defined(__aarch64__)

// The kernel hands every AArch64 program its HWCAP, and SVE2 or SME make it ARMv9; its cpuinfo
// says 8 on every 64-bit processor, or is an emulator's host's.
TEST(CPU32, AnAArch64ProgramReadsItsArchitectureVersion)
{
    constexpr unsigned long kSve2OrSme = (1ul << 1) | (1ul << 23);
    TCPU32 cpu;
    const int version = cpu.Generation();
    EXPECT_EQ(version, (getauxval(AT_HWCAP2) & kSve2OrSme) ? 9 : 8);
    EXPECT_EQ(cpu.GetCPU(), "ARMv" + std::to_string(version));
    EXPECT_EQ(TCPU32::Text(version), cpu.GetCPU());
}

#endif

} // namespace
