#include "cpu/DetectCPU.h"

#include "cpu/X86Flags.h"

#if CPUGAUGE_HAS_CPU_PROBE

namespace cpugauge {

namespace {

// One asm block from the first push to the restoring pop: while the alignment-check flag may be
// set, no compiler-generated code runs. The stack pointer is saved, moved below the red zone
// (x86-64) and aligned, so the pushes themselves are never misaligned.
void toggleFlags(std::uintptr_t &acChanged, std::uintptr_t &idChanged)
{
    std::uintptr_t savedSp;
    std::uintptr_t flags;
    std::uintptr_t before;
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
                 : [ac] "i"(kAlignmentCheckFlag), [id] "i"(kIdFlag)
                 : "cc");
    // clang-format on
    acChanged &= kAlignmentCheckFlag;
    idChanged &= kIdFlag;
}

unsigned cpuidLeaf1Eax()
{
    unsigned eax = 1;
    unsigned ecx = 0;
    unsigned edx;
    std::uintptr_t ebx;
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
    std::uintptr_t acChanged;
    std::uintptr_t idChanged;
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
