#include "kestrova/crypto/AgeX25519.h"

#include "kestrova/crypto/AgeFailure.h"
#include "kestrova/crypto/Base64.h"
#include "kestrova/crypto/Hkdf.h"

#include <sodium.h>

#include <algorithm>

namespace kestrova::crypto {

namespace {

constexpr std::string_view X25519Type = "X25519";
constexpr std::string_view X25519Label = "age-encryption.org/v1/X25519";

struct X25519Stanza {
    std::array<unsigned char, 32> share;
    const std::vector<unsigned char>* body;
};

// An X25519 stanza has its share and a 32-byte body, checked before any key is tried.
X25519Stanza x25519Stanza(const AgeStanza& stanza) {
    if (stanza.arguments.size() != 2 || stanza.body.size() != 32)
        throw AgeDecryptionError(AgeFailure::Header);
    const std::optional<std::vector<unsigned char>> share = decodeBase64(stanza.arguments[1]);
    if (!share || share->size() != 32)
        throw AgeDecryptionError(AgeFailure::Header);
    X25519Stanza shape{{}, &stanza.body};
    std::copy(share->begin(), share->end(), shape.share.begin());
    return shape;
}

// The key that wraps the file key: HKDF of the shared secret (one side's secret times the other
// side's public point), salted with share and recipient. An all-zero shared secret (a point of
// low order) is refused by the format.
Secret<32> wrapKey(const Secret<32>& secret, const unsigned char* point, const unsigned char* share,
                   const unsigned char* recipient) {
    Secret<32> shared;
    if (crypto_scalarmult(shared.data(), secret.data(), point) != 0)
        throw AgeDecryptionError(AgeFailure::Header);
    unsigned char salt[64];
    std::copy_n(share, 32, salt);
    std::copy_n(recipient, 32, salt + 32);
    return hkdfSha256(salt, sizeof salt, shared.data(), shared.size(), X25519Label);
}

// The stanza's body is the file key sealed under the wrap key with a nonce of zeros.
constexpr unsigned char ZeroNonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES] = {};

std::optional<FileKey> openStanza(const X25519Stanza& stanza, const AgeIdentity& identity,
                                  const AgeRecipient& recipient) {
    const Secret<32> key = wrapKey(identity.secret(), stanza.share.data(), stanza.share.data(),
                                   recipient.key().data());
    FileKey fileKey;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(fileKey.data(), nullptr, nullptr,
                                                  stanza.body->data(), stanza.body->size(), nullptr,
                                                  0, ZeroNonce, key.data()) != 0)
        return std::nullopt;
    return fileKey;
}

} // namespace

FileKey unwrapFileKey(const AgeHeader& header, const AgeIdentity& identity) {
    requireSodium();
    // A passphrase stanza is only ever alone in a header.
    const bool hasScrypt =
        std::any_of(header.stanzas.begin(), header.stanzas.end(),
                    [](const AgeStanza& s) { return s.arguments[0] == "scrypt"; });
    if (hasScrypt && header.stanzas.size() > 1)
        throw AgeDecryptionError(AgeFailure::Header);
    std::vector<X25519Stanza> candidates;
    for (const AgeStanza& stanza : header.stanzas)
        if (stanza.arguments[0] == X25519Type)
            candidates.push_back(x25519Stanza(stanza));
    const AgeRecipient recipient = identity.recipient();
    for (const X25519Stanza& candidate : candidates)
        if (std::optional<FileKey> fileKey = openStanza(candidate, identity, recipient))
            return *fileKey;
    throw AgeDecryptionError(AgeFailure::NoMatch);
}

std::string writeX25519Header(const AgeRecipient& recipient, const FileKey& fileKey,
                              const Secret<32>& ephemeral) {
    requireSodium();
    unsigned char share[32];
    crypto_scalarmult_base(share, ephemeral.data());
    const Secret<32> key =
        wrapKey(ephemeral, recipient.key().data(), share, recipient.key().data());
    unsigned char body[32];
    crypto_aead_chacha20poly1305_ietf_encrypt(body, nullptr, fileKey.data(), fileKey.size(),
                                              nullptr, 0, nullptr, ZeroNonce, key.data());
    std::string header(VersionLine);
    header += "-> X25519 ";
    appendBase64(header, share, sizeof share);
    header += '\n';
    appendBase64(header, body, sizeof body);
    header += '\n';
    appendHeaderMac(header, fileKey);
    return header;
}

} // namespace kestrova::crypto
