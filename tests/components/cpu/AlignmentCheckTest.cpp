#include "cpu/DetectCPU.h"
#include "cpu/X86Flags.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#if CPUGAUGE_HAS_CPU_PROBE

namespace {

using cpugauge::kAlignmentCheckFlag;
using cpugauge::kIdFlag;

std::uintptr_t readFlags()
{
    std::uintptr_t flags;
    std::uintptr_t savedSp;
    // clang-format off
    asm volatile("mov " CPUGAUGE_SP ", %[savedSp]\n\t"
                 CPUGAUGE_SKIP_RED_ZONE
                 "pushf\n\t"
                 "pop %[flags]\n\t"
                 "mov %[savedSp], " CPUGAUGE_SP
                 : [flags] "=&r"(flags), [savedSp] "=&r"(savedSp));
    // clang-format on
    return flags;
}

#if !defined(_WIN32)
// A four-byte load from an odd address, in assembly so that the compiler neither sees undefined
// behaviour nor splits the access.
unsigned misalignedLoad(const unsigned char *odd)
{
    unsigned value;
    asm volatile("movl (%1), %0" : "=r"(value) : "r"(odd) : "memory");
    return value;
}

// The same load with the alignment-check flag set around it; no other code runs meanwhile.
unsigned misalignedLoadWithFlagSet(const unsigned char *odd)
{
    unsigned value;
    std::uintptr_t savedSp;
    // clang-format off
    asm volatile("mov " CPUGAUGE_SP ", %[savedSp]\n\t"
                 CPUGAUGE_SKIP_RED_ZONE
                 "and $-16, " CPUGAUGE_SP "\n\t"
                 "pushf\n\t"
                 "orl %[ac], (" CPUGAUGE_SP ")\n\t"
                 "popf\n\t"
                 "movl (%[odd]), %[value]\n\t"
                 "pushf\n\t"
                 "andl %[notAc], (" CPUGAUGE_SP ")\n\t"
                 "popf\n\t"
                 "mov %[savedSp], " CPUGAUGE_SP
                 : [value] "=&r"(value), [savedSp] "=&r"(savedSp)
                 : [odd] "r"(odd), [ac] "i"(kAlignmentCheckFlag),
                   [notAc] "i"(static_cast<unsigned>(~kAlignmentCheckFlag))
                 : "cc", "memory");
    // clang-format on
    return value;
}

alignas(8) unsigned char buffer[16] = {1, 2, 3, 4, 5, 6, 7, 8};

// Whether this processor and kernel fault on a misaligned access while the flag is set. An
// emulator such as QEMU's user mode does not, and then the SIGBUS check below proves nothing.
bool alignmentChecksEnforced()
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGBUS, SIG_DFL);
        misalignedLoadWithFlagSet(buffer + 1);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
}

#endif

TEST(AlignmentCheck, DetectCpuRestoresTheAlignmentCheckAndIdFlags)
{
    const std::uintptr_t before = readFlags();
    const int generation = cpugauge::DetectCPU();
    const std::uintptr_t after = readFlags();

    EXPECT_GE(generation, 3);
    EXPECT_EQ(after & kAlignmentCheckFlag, 0u);
    EXPECT_EQ(after & (kAlignmentCheckFlag | kIdFlag), before & (kAlignmentCheckFlag | kIdFlag));
}

TEST(AlignmentCheck, MisalignedAccessAfterDetectCpuRaisesNoSigbus)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows raises no alignment faults in programs (Wine clears the flag on the "
                    "way), so a stray flag could not be seen";
#else
    if (!alignmentChecksEnforced())
        GTEST_SKIP() << "misaligned accesses do not fault here even with the alignment-check "
                        "flag set (an emulator?), so a stray flag could not be seen";
    EXPECT_EXIT(
        {
            std::signal(SIGBUS, SIG_DFL);
            cpugauge::DetectCPU();
            const unsigned value = misalignedLoad(buffer + 1);
            std::_Exit(value == 0x05040302u ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
#endif
}

} // namespace

#endif
