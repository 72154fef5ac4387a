#pragma once

#include "kestrova/crypto/AgeFailure.h"
#include "kestrova/crypto/AgeInput.h"
#include "kestrova/crypto/AgeKeys.h"

#include <QString>

#include <functional>

namespace kestrova::crypto {

// Takes every byte given; throws platform::Error when it cannot.
using WriteAll = std::function<void(const char* data, qint64 size)>;

// Decrypts an age file (binary, X25519 stanzas) read from input with the identity, checking
// everything the format asks of a decryptor. Plaintext goes to output one 64 KiB chunk at a time,
// and only from a chunk whose tag held; memory stays at a few chunks whatever the size.
// Throws AgeDecryptionError with the kind of failure: NoMatch (encrypted to another key), Header,
// Hmac, Payload (altered, cut short, no final chunk, bytes after it). Whatever output received
// before a failure is the start of a file that must not be used: only a return without exception
// says the whole plaintext came out, so a restore uses nothing of the output unless this returns.
void decryptAge(const ReadSome& input, const WriteAll& output, const AgeIdentity& identity);

// decryptAge from one file into another, created or emptied. On any failure the output file is
// removed before the exception goes on; platform::Error when a file cannot be read or written.
void decryptAgeFile(const QString& agePath, const QString& plaintextPath,
                    const AgeIdentity& identity);

} // namespace kestrova::crypto
