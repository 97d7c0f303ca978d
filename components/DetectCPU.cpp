#include "DetectCPU.h"

#if CPUGAUGE_HAS_CPU_PROBE

namespace cpugauge {

namespace {

constexpr unsigned long kAlignmentCheck = 0x40000;
constexpr unsigned long kId = 0x200000;

// Register names and the red zone differ between the two modes; the rest does not
// (pushf and popf take the mode's width, the scratch registers the width of unsigned long).
#if defined(__x86_64__)
#define CPUGAUGE_SP "%%rsp"
#define CPUGAUGE_BX "%%rbx"
#define CPUGAUGE_SKIP_RED_ZONE "sub $128, %%rsp\n\t"
#else
#define CPUGAUGE_SP "%%esp"
#define CPUGAUGE_BX "%%ebx"
#define CPUGAUGE_SKIP_RED_ZONE ""
#endif

// One asm block from the first push to the restoring pop: while the alignment-check flag may be
// set, no compiler-generated code runs. The stack pointer is saved, moved below the red zone
// (x86-64) and aligned, so the pushes themselves are never misaligned.
void toggleFlags(unsigned long &acChanged, unsigned long &idChanged)
{
    unsigned long savedSp;
    unsigned long flags;
    unsigned long before;
    // clang-format off
    asm volatile("mov " CPUGAUGE_SP ", %[savedSp]\n\t"
                 CPUGAUGE_SKIP_RED_ZONE
                 "and $-16, " CPUGAUGE_SP "\n\t"
                 "pushf\n\t"                  // the caller's flags, popped at the end
                 "pushf\n\t"
                 "pop %[flags]\n\t"
                 "mov %[flags], %[before]\n\t"
                 "xor %[ac], %[flags]\n\t"
                 "push %[flags]\n\t"
                 "popf\n\t"
                 "pushf\n\t"
                 "pop %[flags]\n\t"
                 "xor %[before], %[flags]\n\t"
                 "mov %[flags], %[acChanged]\n\t"
                 "pushf\n\t"                  // the alignment-check flag is still inverted
                 "pop %[flags]\n\t"
                 "mov %[flags], %[before]\n\t"
                 "xor %[id], %[flags]\n\t"
                 "push %[flags]\n\t"
                 "popf\n\t"
                 "pushf\n\t"
                 "pop %[flags]\n\t"
                 "xor %[before], %[flags]\n\t"
                 "mov %[flags], %[idChanged]\n\t"
                 "popf\n\t"                   // undoes both inversions
                 "mov %[savedSp], " CPUGAUGE_SP
                 : [acChanged] "=&r"(acChanged), [idChanged] "=&r"(idChanged),
                   [savedSp] "=&r"(savedSp), [flags] "=&r"(flags), [before] "=&r"(before)
                 : [ac] "i"(kAlignmentCheck), [id] "i"(kId)
                 : "cc");
    // clang-format on
    acChanged &= kAlignmentCheck;
    idChanged &= kId;
}

unsigned cpuidLeaf1Eax()
{
    unsigned eax = 1;
    unsigned ecx = 0;
    unsigned edx;
    unsigned long ebx;
    // EBX may be the PIC register in 32-bit code: park it in another register around CPUID.
    asm volatile("mov " CPUGAUGE_BX ", %[ebx]\n\t"
                 "cpuid\n\t"
                 "xchg " CPUGAUGE_BX ", %[ebx]"
                 : "+a"(eax), [ebx] "=&r"(ebx), "+c"(ecx), "=d"(edx));
    return eax;
}

} // namespace

CpuProbe ProbeCPU()
{
    unsigned long acChanged;
    unsigned long idChanged;
    toggleFlags(acChanged, idChanged);
    CpuProbe probe{acChanged != 0, idChanged != 0, 0};
    if (probe.alignmentCheckToggles && probe.idToggles)
        probe.cpuidEax = cpuidLeaf1Eax();
    return probe;
}

int DetectCPU()
{
    return GenerationFrom(ProbeCPU());
}

} // namespace cpugauge

#endif
