#pragma once

#include "kestrova/crypto/Secret.h"

#include <string_view>

namespace kestrova::crypto {

// HKDF-SHA-256 (RFC 5869): extract with salt, then expand with info to 32 bytes, the one length
// the age format asks for.
Secret<32> hkdfSha256(const unsigned char* salt, std::size_t saltSize, const unsigned char* ikm,
                      std::size_t ikmSize, std::string_view info);

// HMAC-SHA-256 of data under a 32-byte key.
void hmacSha256(const Secret<32>& key, const unsigned char* data, std::size_t size,
                unsigned char (&mac)[32]);

} // namespace kestrova::crypto
