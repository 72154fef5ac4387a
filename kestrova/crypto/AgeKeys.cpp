/*
 * Converts X25519 keys between 32 raw bytes and Bech32 text, and derives the public key from the
 * secret. Both parsers test letter case before decoding, because decodeBech32 accepts either case
 * and hands back the prefix in lower case, which hides the difference. Prefix and length are
 * checked after that.
 */
#include "kestrova/crypto/AgeKeys.h"

#include "kestrova/crypto/Bech32.h"

#include <sodium.h>

#include <algorithm>

namespace kestrova::crypto {

namespace {

constexpr std::string_view RecipientHrp = "age";
// Kept in lower case to match the prefix decodeBech32 returns; writeText raises it with the rest
// of the text.
constexpr std::string_view IdentityHrp = "age-secret-key-";

bool hasLowerCase(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool hasUpperCase(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

} // namespace

std::optional<AgeRecipient> AgeRecipient::parse(std::string_view text) {
    // The age tool reads recipients in lower case only.
    if (hasUpperCase(text))
        return std::nullopt;
    const std::optional<Bech32Value> value = decodeBech32(text);
    if (!value || value->hrp != RecipientHrp || value->data.size() != 32)
        return std::nullopt;
    std::array<unsigned char, 32> key;
    std::copy(value->data.begin(), value->data.end(), key.begin());
    return AgeRecipient(key);
}

std::string AgeRecipient::text() const {
    std::string out;
    appendBech32(out, RecipientHrp, m_key.data(), m_key.size());
    return out;
}

// Any 32 random bytes will do as a secret, since X25519 clamps the scalar when it multiplies.
AgeIdentity AgeIdentity::generate() {
    AgeIdentity identity;
    randomBytes(identity.m_secret.data(), identity.m_secret.size());
    return identity;
}

std::optional<AgeIdentity> AgeIdentity::parse(std::string_view text) {
    if (hasLowerCase(text))
        return std::nullopt;
    std::optional<Bech32Value> value = decodeBech32(text);
    if (!value)
        return std::nullopt;
    std::optional<AgeIdentity> identity;
    if (value->hrp == IdentityHrp && value->data.size() == 32) {
        identity = AgeIdentity();
        std::copy(value->data.begin(), value->data.end(), identity->m_secret.data());
    }
    // The decoded bytes may be a secret even when the prefix or length is wrong, so both outcomes
    // pass through this wipe before returning.
    wipe(value->data.data(), value->data.size());
    return identity;
}

void AgeIdentity::writeText(SecretText& out) const {
    std::string& text = out.text();
    text.clear();
    appendBech32(text, IdentityHrp, m_secret.data(), m_secret.size());
    // The checksum is computed over the lower-case form and still holds afterwards, as decoding
    // lowers the letters again. Working in place avoids a second string with the secret.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
}

AgeRecipient AgeIdentity::recipient() const {
    requireSodium();
    std::array<unsigned char, 32> key;
    crypto_scalarmult_base(key.data(), m_secret.data());
    return AgeRecipient(key);
}

} // namespace kestrova::crypto
