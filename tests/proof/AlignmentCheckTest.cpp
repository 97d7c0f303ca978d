#include "DetectCPU.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#if CPUGAUGE_HAS_CPU_PROBE

namespace {

constexpr unsigned long kAlignmentCheck = 0x40000;
constexpr unsigned long kId = 0x200000;

// The stack pointer's name and the red zone, where the compiler may keep locals, differ between
// the two modes; pushf and popf take the mode's width.
#if defined(__x86_64__)
#define TEST_SP "%%rsp"
#define TEST_SKIP_RED_ZONE "sub $128, %%rsp\n\t"
#else
#define TEST_SP "%%esp"
#define TEST_SKIP_RED_ZONE ""
#endif

unsigned long readFlags()
{
    unsigned long flags;
    unsigned long savedSp;
    // clang-format off
    asm volatile("mov " TEST_SP ", %[savedSp]\n\t"
                 TEST_SKIP_RED_ZONE
                 "pushf\n\t"
                 "pop %[flags]\n\t"
                 "mov %[savedSp], " TEST_SP
                 : [flags] "=&r"(flags), [savedSp] "=&r"(savedSp));
    // clang-format on
    return flags;
}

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
    unsigned long savedSp;
    // clang-format off
    asm volatile("mov " TEST_SP ", %[savedSp]\n\t"
                 TEST_SKIP_RED_ZONE
                 "and $-16, " TEST_SP "\n\t"
                 "pushf\n\t"
                 "orl %[ac], (" TEST_SP ")\n\t"
                 "popf\n\t"
                 "movl (%[odd]), %[value]\n\t"
                 "pushf\n\t"
                 "andl %[notAc], (" TEST_SP ")\n\t"
                 "popf\n\t"
                 "mov %[savedSp], " TEST_SP
                 : [value] "=&r"(value), [savedSp] "=&r"(savedSp)
                 : [odd] "r"(odd), [ac] "i"(kAlignmentCheck),
                   [notAc] "i"(static_cast<unsigned>(~kAlignmentCheck))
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

TEST(AlignmentCheck, DetectCpuRestoresTheAlignmentCheckAndIdFlags)
{
    const unsigned long before = readFlags();
    const int generation = cpugauge::DetectCPU();
    const unsigned long after = readFlags();

    EXPECT_GE(generation, 3);
    EXPECT_EQ(after & kAlignmentCheck, 0u);
    EXPECT_EQ(after & (kAlignmentCheck | kId), before & (kAlignmentCheck | kId));
}

TEST(AlignmentCheck, MisalignedAccessAfterDetectCpuRaisesNoSigbus)
{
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
}

} // namespace

#endif
