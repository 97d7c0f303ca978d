/*
 * Hashes the Whetstone's final values into a 64-bit digest and writes digests as fixed-width
 * hexadecimal.
 */
#include "whetstone/AnswerDigest.h"

#include "whetstone/Whetston.h"

#include <bit>

namespace cpugauge {

namespace {

void appendLittleEndian(std::string &bytes, std::uint64_t value, int size)
{
    // Shifting takes the lowest byte first, so the bytes do not depend on the host's byte order.
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

} // namespace

std::uint64_t Fnv1a64(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::uint64_t AnswerDigest()
{
    using namespace Whetston;
    std::string bytes;
    // 11 doubles of 8 bytes and 3 integers of 4 bytes make 100 bytes.
    bytes.reserve(11 * 8 + 3 * 4);
    for (const double value : {X1, X2, X3, X4, X, Y, Z, E1[1], E1[2], E1[3], E1[4]})
        appendLittleEndian(bytes, std::bit_cast<std::uint64_t>(value), 8);
    for (const std::int32_t value : {J, K, L})
        appendLittleEndian(bytes, static_cast<std::uint32_t>(value), 4);
    return Fnv1a64(bytes);
}

std::string DigestText(std::uint64_t digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the right, four bits per digit, so 0x1f becomes 14 zeros and then "1f".
    for (int i = 15; i >= 0; --i, digest >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[digest & 0xf];
    return text;
}

} // namespace cpugauge
