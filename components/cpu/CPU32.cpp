/*
 * Gives the x86 generation names and the fallback machine name; GetCPU passes the build's own
 * Generation to its Text.
 */
#include "cpu/CPU32.h"

#include "base/Format.h"

namespace cpugauge {

std::string TCPU32::GetCPU() const
{
    return Text(Generation());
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
        // Later families, masked to the low byte.
        return FormatInteger("P%2d", generation & 0xFF);
    }
}

std::string TCPU32::MachineText(const std::string &machine)
{
    return machine.empty() ? "unknown processor" : machine;
}

} // namespace cpugauge
