/*
 * Maps each failure kind to a fixed string literal, so what() allocates nothing and its pointer
 * stays valid after the exception is gone.
 */
#include "kestrova/crypto/AgeFailure.h"

namespace kestrova::crypto {

const char* AgeDecryptionError::what() const noexcept {
    switch (m_failure) {
    case AgeFailure::NoMatch:
        return "age: no identity matched";
    case AgeFailure::Header:
        return "age: header failure";
    case AgeFailure::Hmac:
        return "age: HMAC failure";
    case AgeFailure::Payload:
        return "age: payload failure";
    }
    return "age: failure";
}

} // namespace kestrova::crypto
