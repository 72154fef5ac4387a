#pragma once

#include "kestrova/crypto/AgeHeader.h"
#include "kestrova/crypto/AgeKeys.h"

#include <string>

namespace kestrova::crypto {

// The header of an encryption to one X25519 recipient, MAC line included (168 bytes): the file
// key wrapped with the ephemeral secret, whose public share goes into the stanza. Throws
// AgeDecryptionError (Header) for a recipient of low order, which no identity ever gives.
std::string writeX25519Header(const AgeRecipient& recipient, const FileKey& fileKey,
                              const Secret<32>& ephemeral);

// The file key wrapped for the identity. Throws AgeDecryptionError: Header for an X25519 stanza
// of the wrong shape, a low-order share or a passphrase stanza beside others; NoMatch when no
// stanza opens with the identity.
FileKey unwrapFileKey(const AgeHeader& header, const AgeIdentity& identity);

} // namespace kestrova::crypto
