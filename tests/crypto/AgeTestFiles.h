#pragma once

#include "kestrova/crypto/AgeDecryptor.h"
#include "kestrova/crypto/AgeKeys.h"

#include <QByteArray>
#include <QString>

namespace kestrova::testing {

// The identity the tests share, written as the age tool's key file would hold it.
const crypto::AgeIdentity& testIdentity();
QByteArray testIdentityText();

// The whole age encryption of plaintext to the recipient, read through the encrypting reader.
QByteArray encryptBytes(const QByteArray& plaintext, const crypto::AgeRecipient& recipient);

// What decrypting bytes gave: the plaintext released, and the failure when there was one.
struct Decrypted {
    QByteArray plaintext;
    std::optional<crypto::AgeFailure> failure;
};
Decrypted decryptBytes(const QByteArray& age, const crypto::AgeIdentity& identity);

} // namespace kestrova::testing
