/*
 * Encodes bytes as Bech32 text and decodes them again, regrouping between 8-bit bytes and 5-bit
 * characters. Both directions lay out the same sequence for the checksum: the expanded prefix, the
 * data groups, then six checksum groups. The encoder chooses those six so that polymod over the
 * whole sequence gives 1, and the decoder accepts only that result.
 */
#include "kestrova/crypto/Bech32.h"

#include "kestrova/crypto/Secret.h"

#include <array>
#include <cstdint>

namespace kestrova::crypto {

namespace {

constexpr std::string_view Charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// BIP173's checksum: a BCH code over GF(32), the generator's constants from the BIP.
std::uint32_t polymod(const std::vector<unsigned char>& values) {
    constexpr std::array<std::uint32_t, 5> Generator = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa,
                                                        0x3d4233dd, 0x2a1462b3};
    std::uint32_t check = 1;
    for (const unsigned char value : values) {
        // The state is 30 bits wide: its top five bits are taken out before the shift, and each
        // one that is set folds in its generator constant.
        const std::uint32_t top = check >> 25;
        check = ((check & 0x1ffffff) << 5) ^ value;
        for (std::size_t i = 0; i < Generator.size(); ++i)
            if ((top >> i) & 1)
                check ^= Generator[i];
    }
    return check;
}

// Gives the high bits of each character, a zero, then the low five bits, so the prefix's
// characters all count in the checksum: "age" becomes 3 3 3 0 1 7 5.
std::vector<unsigned char> expandHrp(std::string_view hrp) {
    std::vector<unsigned char> values;
    values.reserve(hrp.size() * 2 + 1);
    for (const char c : hrp)
        values.push_back(static_cast<unsigned char>(c) >> 5);
    values.push_back(0);
    for (const char c : hrp)
        values.push_back(static_cast<unsigned char>(c) & 31);
    return values;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Regroups bits; padding is added when encoding and refused beyond 4 zero bits when decoding.
std::optional<std::vector<unsigned char>> regroup(const unsigned char* in, std::size_t size,
                                                  int from, int to, bool pad) {
    std::vector<unsigned char> out;
    std::uint32_t accumulator = 0;
    int bits = 0;
    const std::uint32_t mask = (1u << to) - 1;
    // At most to - 1 bits are pending when from more arrive, so 12 bits are enough in either
    // direction.
    const std::uint32_t kept = (1u << (from + to - 1)) - 1;
    for (std::size_t i = 0; i < size; ++i) {
        accumulator = ((accumulator << from) | in[i]) & kept;
        bits += from;
        while (bits >= to) {
            bits -= to;
            out.push_back(static_cast<unsigned char>((accumulator >> bits) & mask));
        }
    }
    // 32 bytes are 256 bits: 51 groups and one bit over, padded to a 52nd group. Decoding those 52
    // groups gives 32 bytes and 4 spare bits, which must be zero; 5 or more spare bits would mean
    // a needless extra character.
    if (pad) {
        if (bits > 0)
            out.push_back(static_cast<unsigned char>((accumulator << (to - bits)) & mask));
    } else if (bits >= from || ((accumulator << (to - bits)) & mask) != 0) {
        return std::nullopt;
    }
    return out;
}

} // namespace

void appendBech32(std::string& out, std::string_view hrp, const unsigned char* data,
                  std::size_t size) {
    // With padding on, regroup always returns a value, so it can be dereferenced directly.
    std::vector<unsigned char> values = *regroup(data, size, 8, 5, true);
    std::vector<unsigned char> checked = expandHrp(hrp);
    checked.insert(checked.end(), values.begin(), values.end());
    // Six zero groups hold the checksum's place while it is computed; the XOR with 1 makes the
    // finished sequence come out as 1.
    checked.resize(checked.size() + 6, 0);
    const std::uint32_t check = polymod(checked) ^ 1;
    out += hrp;
    out += '1';
    for (const unsigned char value : values)
        out += Charset[value];
    // Writes the 30-bit checksum from its highest five bits down, with shifts of 25, 20 and so on
    // to 0.
    for (int i = 0; i < 6; ++i)
        out += Charset[(check >> (5 * (5 - i))) & 31];
    // When a secret key is encoded, these groups hold all its bits.
    wipe(values.data(), values.size());
    wipe(checked.data(), checked.size());
}

std::optional<Bech32Value> decodeBech32(std::string_view text) {
    bool hasLower = false;
    bool hasUpper = false;
    for (const char c : text) {
        if (c < 33 || c > 126)
            return std::nullopt;
        hasLower = hasLower || (c >= 'a' && c <= 'z');
        hasUpper = hasUpper || (c >= 'A' && c <= 'Z');
    }
    // The last '1' is the separator: the data alphabet has no '1', but a prefix may contain one.
    const std::size_t separator = text.rfind('1');
    if ((hasLower && hasUpper) || separator == std::string_view::npos || separator == 0 ||
        text.size() - separator - 1 < 6)
        return std::nullopt;

    Bech32Value value;
    // The checksum is defined over the lower-case prefix, so upper-case text must be lowered
    // before it is expanded.
    for (const char c : text.substr(0, separator))
        value.hrp += lower(c);
    std::vector<unsigned char> values = expandHrp(value.hrp);
    const std::size_t dataStart = values.size();
    for (const char c : text.substr(separator + 1)) {
        const std::size_t index = Charset.find(lower(c));
        if (index == std::string_view::npos)
            return std::nullopt;
        values.push_back(static_cast<unsigned char>(index));
    }
    if (polymod(values) != 1)
        return std::nullopt;
    // Skips the expanded prefix in front and the six checksum groups behind. The earlier length
    // test guarantees those six exist, so the subtraction cannot wrap.
    std::optional<std::vector<unsigned char>> data =
        regroup(values.data() + dataStart, values.size() - dataStart - 6, 5, 8, false);
    wipe(values.data(), values.size());
    if (!data)
        return std::nullopt;
    value.data = std::move(*data);
    return value;
}

} // namespace kestrova::crypto
