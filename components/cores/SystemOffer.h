#pragma once

#include "cores/MachineOffer.h"

#include <optional>

namespace cpugauge {

// What the machine offers as a system without the kernel's files tells it through its own calls
// (SystemOfferWin.cpp); nullopt where the files say it (SystemOfferPosix.cpp).
std::optional<MachineOffer> SystemOffer();

} // namespace cpugauge
