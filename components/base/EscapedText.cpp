/*
 * Escapes text for a terminal byte by byte. Printable ASCII and well-formed UTF-8 characters above
 * U+009F are copied. Controls, DEL, C1 characters and malformed bytes become \xNN, and backslashes
 * are doubled unless Kept is asked for.
 */
#include "base/EscapedText.h"

namespace cpugauge {

std::string EscapedText(std::string_view text, Backslashes backslashes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    auto escape = [&](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        // Doubling the backslash keeps a literal "\x" in the input distinct from an inserted
        // escape.
        if (lead == '\\' && backslashes == Backslashes::Doubled) {
            out += "\\\\";
            ++i;
            continue;
        }
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7f)
                escape(lead);
            else
                out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length and smallest code point of the sequence this byte starts, if any.
        const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                                   : lead >= 0xe0 && lead <= 0xef ? 3
                                   : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                                  : 0;
        // The payload bits of the lead byte. Lead bytes 0x80–0xC1 and above 0xF4 give length 0 and
        // are escaped alone.
        char32_t codePoint = length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
        // A sequence cut off by the end of the text is invalid.
        bool valid = length != 0 && i + length <= size;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xc0) == 0x80;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3f);
        }
        const char32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        // This rejects overlong forms, such as E0 80 80 for U+0000, as well as values above
        // U+10FFFF and surrogates.
        valid = valid && codePoint >= smallest && codePoint <= 0x10ffff &&
                !(codePoint >= 0xd800 && codePoint <= 0xdfff);
        if (!valid) {
            // Only the lead byte is escaped. Its continuation bytes are then met one by one as
            // leads of length 0, so each is escaped too.
            escape(lead);
            ++i;
        } else if (codePoint <= 0x9f) {
            for (std::size_t k = 0; k < length; ++k)
                escape(bytes[i + k]);
            i += length;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace cpugauge
