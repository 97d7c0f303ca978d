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

// The pushes step below the red zone on x86-64, where the compiler may keep locals.
unsigned long readFlags()
{
    unsigned long flags;
#if defined(__x86_64__)
    asm volatile("sub $128, %%rsp\n\t"
                 "pushfq\n\t"
                 "pop %0\n\t"
                 "add $128, %%rsp"
                 : "=r"(flags));
#else
    asm volatile("pushfl\n\t"
                 "pop %0"
                 : "=r"(flags));
#endif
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
#if defined(__x86_64__)
    asm volatile("mov %%rsp, %%rdx\n\t"
                 "sub $128, %%rsp\n\t"
                 "and $-16, %%rsp\n\t"
                 "pushfq\n\t"
                 "orl %[ac], (%%rsp)\n\t"
                 "popfq\n\t"
                 "movl (%[odd]), %[value]\n\t"
                 "pushfq\n\t"
                 "andl %[notAc], (%%rsp)\n\t"
                 "popfq\n\t"
                 "mov %%rdx, %%rsp"
                 : [value] "=&r"(value)
                 : [odd] "r"(odd), [ac] "i"(kAlignmentCheck), [notAc] "i"(~kAlignmentCheck)
                 : "rdx", "cc", "memory");
#else
    asm volatile("mov %%esp, %%edx\n\t"
                 "and $-16, %%esp\n\t"
                 "pushfl\n\t"
                 "orl %[ac], (%%esp)\n\t"
                 "popfl\n\t"
                 "movl (%[odd]), %[value]\n\t"
                 "pushfl\n\t"
                 "andl %[notAc], (%%esp)\n\t"
                 "popfl\n\t"
                 "mov %%edx, %%esp"
                 : [value] "=&r"(value)
                 : [odd] "r"(odd), [ac] "i"(kAlignmentCheck), [notAc] "i"(~kAlignmentCheck)
                 : "edx", "cc", "memory");
#endif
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
