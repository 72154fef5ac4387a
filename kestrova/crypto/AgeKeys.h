#pragma once

#include "kestrova/crypto/Secret.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::crypto {

// An X25519 recipient of the age format: the public key that files are encrypted to, written
// "age1" and 58 lower-case Bech32 characters.
class AgeRecipient {
public:
    static std::optional<AgeRecipient> parse(std::string_view text);

    std::string text() const;
    const std::array<unsigned char, 32>& key() const noexcept { return m_key; }

private:
    explicit AgeRecipient(const std::array<unsigned char, 32>& key) : m_key(key) {}
    friend class AgeIdentity;

    std::array<unsigned char, 32> m_key;
};

// An X25519 identity of the age format, the secret that decrypts: "AGE-SECRET-KEY-1" and 58
// upper-case Bech32 characters. Its bytes are wiped when it goes away; it is never logged.
class AgeIdentity {
public:
    // A new identity from the system's secure random source.
    static AgeIdentity generate();
    // The identity written in text, or nothing when the text is not one: upper case only (as the
    // age tool reads it), the checksum holding, 32 bytes.
    static std::optional<AgeIdentity> parse(std::string_view text);

    // Writes the identity's text into out (which wipes it in turn).
    void writeText(SecretText& out) const;
    AgeRecipient recipient() const;
    const Secret<32>& secret() const noexcept { return m_secret; }

private:
    AgeIdentity() = default;

    Secret<32> m_secret;
};

} // namespace kestrova::crypto
