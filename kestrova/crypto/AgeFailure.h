#pragma once

#include <exception>

namespace kestrova::crypto {

// Why an age file was refused, in the kinds the format's test vectors name.
enum class AgeFailure {
    NoMatch, // no stanza opens with the identity: the file was encrypted to another key
    Header,  // the header breaks the format (its lines, a stanza, the MAC line, the nonce)
    Hmac,    // the header was changed after it was written
    Payload, // a chunk is altered, cut short, missing its final flag, or followed by bytes
};

class AgeDecryptionError : public std::exception {
public:
    explicit AgeDecryptionError(AgeFailure failure) : m_failure(failure) {}

    AgeFailure failure() const noexcept { return m_failure; }
    const char* what() const noexcept override;

private:
    AgeFailure m_failure;
};

} // namespace kestrova::crypto
