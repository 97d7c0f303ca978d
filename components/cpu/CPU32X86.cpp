/*
 * Ties the x86 build to the flag and CPUID probe and to the x86 generation names.
 */
#include "cpu/CPU32.h"

#include "cpu/DetectCPU.h"

#if !CPUGAUGE_HAS_CPU_PROBE
#error "CPU32X86.cpp is for x86 processors only"
#endif

namespace cpugauge {

int TCPU32::Generation() const
{
    return DetectCPU();
}

std::string TCPU32::Text(int generation)
{
    return GenerationText(generation);
}

} // namespace cpugauge
