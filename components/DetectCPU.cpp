#include "DetectCPU.h"

#if CPUGAUGE_HAS_CPU_PROBE

namespace cpugauge
{

namespace
{

constexpr unsigned long kAlignmentCheck = 0x40000;
constexpr unsigned long kId = 0x200000;

// One asm block from the first push to the restoring pop: while the alignment-check flag may be
// set, no compiler-generated code runs. The stack pointer is saved, moved below the red zone
// (x86-64) and aligned, so the pushes themselves are never misaligned.
void toggleFlags(unsigned long &acChanged, unsigned long &idChanged)
{
#if defined(__x86_64__)
    asm volatile("mov %%rsp, %%rdx\n\t"
                 "sub $128, %%rsp\n\t"
                 "and $-16, %%rsp\n\t"
                 "pushfq\n\t" // the caller's flags, popped at the end
                 "pushfq\n\t"
                 "pop %%rax\n\t"
                 "mov %%rax, %%rcx\n\t"
                 "xor %[ac], %%rax\n\t"
                 "push %%rax\n\t"
                 "popfq\n\t"
                 "pushfq\n\t"
                 "pop %%rax\n\t"
                 "xor %%rcx, %%rax\n\t"
                 "mov %%rax, %[acChanged]\n\t"
                 "pushfq\n\t"
                 "pop %%rax\n\t"
                 "mov %%rax, %%rcx\n\t"
                 "xor %[id], %%rax\n\t"
                 "push %%rax\n\t"
                 "popfq\n\t"
                 "pushfq\n\t"
                 "pop %%rax\n\t"
                 "xor %%rcx, %%rax\n\t"
                 "mov %%rax, %[idChanged]\n\t"
                 "popfq\n\t"
                 "mov %%rdx, %%rsp"
                 : [acChanged] "=&r"(acChanged), [idChanged] "=&r"(idChanged)
                 : [ac] "i"(kAlignmentCheck), [id] "i"(kId)
                 : "rax", "rcx", "rdx", "cc");
#else
    asm volatile("mov %%esp, %%edx\n\t"
                 "and $-4, %%esp\n\t"
                 "pushfl\n\t" // the caller's flags, popped at the end
                 "pushfl\n\t"
                 "pop %%eax\n\t"
                 "mov %%eax, %%ecx\n\t"
                 "xor %[ac], %%eax\n\t"
                 "push %%eax\n\t"
                 "popfl\n\t"
                 "pushfl\n\t"
                 "pop %%eax\n\t"
                 "xor %%ecx, %%eax\n\t"
                 "mov %%eax, %[acChanged]\n\t"
                 "pushfl\n\t"
                 "pop %%eax\n\t"
                 "mov %%eax, %%ecx\n\t"
                 "xor %[id], %%eax\n\t"
                 "push %%eax\n\t"
                 "popfl\n\t"
                 "pushfl\n\t"
                 "pop %%eax\n\t"
                 "xor %%ecx, %%eax\n\t"
                 "mov %%eax, %[idChanged]\n\t"
                 "popfl\n\t"
                 "mov %%edx, %%esp"
                 : [acChanged] "=&r"(acChanged), [idChanged] "=&r"(idChanged)
                 : [ac] "i"(kAlignmentCheck), [id] "i"(kId)
                 : "eax", "ecx", "edx", "cc");
#endif
    acChanged &= kAlignmentCheck;
    idChanged &= kId;
}

unsigned cpuidLeaf1Eax()
{
    unsigned eax = 1;
    unsigned ecx = 0;
    unsigned ebx;
    unsigned edx;
    // EBX may be the PIC register in 32-bit code: park it in another register around CPUID.
#if defined(__x86_64__)
    asm volatile("mov %%rbx, %q1\n\t"
                 "cpuid\n\t"
                 "xchg %%rbx, %q1"
                 : "+a"(eax), "=&r"(ebx), "+c"(ecx), "=d"(edx));
#else
    asm volatile("mov %%ebx, %1\n\t"
                 "cpuid\n\t"
                 "xchg %%ebx, %1"
                 : "+a"(eax), "=&r"(ebx), "+c"(ecx), "=d"(edx));
#endif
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
