#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::crypto {

// Base64 as the age header writes it: the standard alphabet (RFC 4648 section 4) without '='.

// Appends the canonical form: the unused low bits of the last character are zero.
void appendBase64(std::string& out, const unsigned char* data, std::size_t size);

// The bytes of canonical unpadded base64, or nothing for any other text: a character outside the
// alphabet (a '=' included), a length that leaves one lone character, or non-zero unused bits.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text);

} // namespace kestrova::crypto
