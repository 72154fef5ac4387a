/*
 * Converts between bytes and unpadded base64 by shifting bits into an accumulator and taking them
 * off its upper end, so that input of any length runs through one loop.
 */
#include "kestrova/crypto/Base64.h"

#include <cstdint>

namespace kestrova::crypto {

namespace {

constexpr std::string_view Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of Alphabet; the two must stay in step.
int valueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

void appendBase64(std::string& out, const unsigned char* data, std::size_t size) {
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        accumulator = ((accumulator << 8) | data[i]) & 0xFFFF;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += Alphabet[(accumulator >> bits) & 63];
        }
    }
    // 32 bytes give 42 full characters and 4 bits over, which two zero bits fill up to the 43rd.
    if (bits > 0)
        out += Alphabet[(accumulator << (6 - bits)) & 63];
}

// "QQ" decodes to the byte 0x41; "QR" would give the same byte with a stray bit left over, so it
// is refused.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text) {
    // A lone last character carries six bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = valueOf(c);
        if (value < 0)
            return std::nullopt;
        // At most 6 bits are pending when 6 more arrive, so 12 bits are enough to keep.
        accumulator = ((accumulator << 6) | std::uint32_t(value)) & 0xFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((accumulator >> bits) & 0xFF));
        }
    }
    // Canonical (RFC 4648 section 3.5): the bits left over encode nothing and must be zero.
    if ((accumulator & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace kestrova::crypto
