#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cpugauge {

// What a Whetstone run computed, bit for bit: the same program on the same machine computes the
// same final values every time, so a run whose digest differs from its fellows' computed a wrong
// answer. Taken after the run, never inside the timed part.
//
// FNV-1a, 64 bits, over X1, X2, X3, X4, X, Y, Z, E1[1], E1[2], E1[3], E1[4] as IEEE 754 doubles
// and J, K, L as 32-bit two's complement integers, in that order, each little-endian whatever the
// processor's own byte order.
std::uint64_t AnswerDigest();

std::uint64_t Fnv1a64(std::string_view bytes);

// 16 lower-case hexadecimal digits, as machine output and the history keep it.
std::string DigestText(std::uint64_t digest);

} // namespace cpugauge
