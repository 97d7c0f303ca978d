#pragma once

#include <cstdint>

// The CPU.dll contract: the relative speed index times 100, saturated at 65535. An index of 1.00
// is ten million rounds of the reference loop (a 32-bit xorshift step) per second.
extern "C" std::uint16_t Speed(void);
