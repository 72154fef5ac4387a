#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::crypto {

// Bech32 (BIP173) as the age format uses it: no limit on the length, one letter case throughout,
// the checksum always over the lower-case form.
struct Bech32Value {
    std::string hrp; // lower case
    std::vector<unsigned char> data;
};

// Appends the lower-case Bech32 form of hrp (lower case) and data to out.
void appendBech32(std::string& out, std::string_view hrp, const unsigned char* data,
                  std::size_t size);

// The human-readable part and the 8-bit data of a Bech32 string, or nothing when it is not one:
// a character outside 33-126, mixed case, no separator, a checksum that does not hold, or data
// whose last 5-bit group carries more than 4 bits or non-zero padding.
std::optional<Bech32Value> decodeBech32(std::string_view text);

} // namespace kestrova::crypto
