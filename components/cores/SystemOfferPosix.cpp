#include "cores/SystemOffer.h"

namespace cpugauge {

// Linux says it in /proc and /sys, read by OfferReader.
std::optional<MachineOffer> SystemOffer()
{
    return std::nullopt;
}

} // namespace cpugauge
