/*
 * Turns a job object's CPU rate control into a count of processors, or nothing where it sets no
 * lasting bound.
 */
#include "cores/JobCpuRate.h"

namespace cpugauge {

std::optional<double> JobCpuRate::CapProcessors(int processors) const
{
    constexpr std::uint32_t kWhole = 10000;
    if (!(flags & kEnable) || (flags & kWeightBased) || processors <= 0)
        return std::nullopt;
    std::uint32_t rate = 0;
    if (flags & kMinMaxRate)
        rate = value >> 16;
    else if (flags & kHardCap)
        rate = value;
    if (rate == 0 || rate > kWhole)
        return std::nullopt;
    // A hard cap of 2500 on 8 processors gives 2500 / 10000 * 8 = 2 processors.
    return static_cast<double>(rate) / kWhole * processors;
}

} // namespace cpugauge
