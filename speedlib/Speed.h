#pragma once

#include "speed/SpeedPlugin.h"

#include <type_traits>

// The relative speed index times 100, saturated at 65535. An index of 1.00 is ten million rounds
// of the reference loop (a 32-bit xorshift step) per second.
extern "C" std::uint16_t Speed(void);

static_assert(std::is_same_v<decltype(&Speed), cpugauge::SpeedPlugin::Function>,
              "Speed must keep the plug-in's signature");
