#pragma once

#include "speed/SpeedPlugin.h"

#include <type_traits>

// The relative speed index times 100, saturated at 65535. An index of 1.00 is ten million rounds
// of the reference loop (a 32-bit xorshift step) per second.
extern "C" std::uint16_t Speed(void);
// The same, told sample by sample (SpeedPlugin.h): the index is made of the fastest sample.
extern "C" std::uint16_t SpeedSampled(cpugauge::SpeedPlugin::BetweenSamples between, void *context,
                                      int *kept);

static_assert(std::is_same_v<decltype(&Speed), cpugauge::SpeedPlugin::Function>,
              "Speed must keep the plug-in's signature");
static_assert(std::is_same_v<decltype(&SpeedSampled), cpugauge::SpeedPlugin::SampledFunction>,
              "SpeedSampled must keep the plug-in's signature");
