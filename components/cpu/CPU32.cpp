#include "cpu/CPU32.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "cpu/DetectCPU.h"

namespace cpugauge {

std::string TCPU32::GetCPU() const
{
    return GenerationText(Generation());
}

int TCPU32::Generation() const
{
#if CPUGAUGE_HAS_CPU_PROBE
    return DetectCPU();
#else
    throw Exception("The CPU type can only be read on x86 processors");
#endif
}

std::string TCPU32::GenerationText(int generation)
{
    switch (generation) {
    case 3:
        return "80386";
    case 4:
        return "80486";
    case 5:
        return "Pentium";
    default:
        return FormatInteger("P%2d", generation & 0xFF);
    }
}

} // namespace cpugauge
