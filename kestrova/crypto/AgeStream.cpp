/*
 * Seals and opens single payload chunks and computes the sizes that result. A chunk's index and
 * final flag form its nonce, so a chunk opened at another index or with the other flag fails its
 * tag. The caller supplies both, and must not seal different plaintexts under one key with the
 * same pair.
 */
#include "kestrova/crypto/AgeStream.h"

#include "kestrova/crypto/Hkdf.h"

#include <sodium.h>

namespace kestrova::crypto {

namespace {

// The chunk nonce: an 11-byte big-endian counter, then 1 for the final chunk, 0 before it.
void chunkNonce(quint64 counter, bool final,
                unsigned char (&nonce)[crypto_aead_chacha20poly1305_IETF_NPUBBYTES]) {
    // Fills from the low end: counter 258 puts 2 in nonce[10] and 1 in nonce[9]. A 64-bit counter
    // leaves the first three bytes zero.
    for (int i = 10; i >= 0; --i) {
        nonce[i] = static_cast<unsigned char>(counter & 0xFF);
        counter >>= 8;
    }
    nonce[11] = final ? 1 : 0;
}

} // namespace

qint64 chunkCount(qint64 plainSize) {
    // Rounds up: 65536 bytes make one chunk and 65537 make two.
    return plainSize == 0 ? 1 : (plainSize + ChunkSize - 1) / ChunkSize;
}

qint64 encryptedSize(qint64 plainSize) {
    // An empty plaintext gives 168 + 16 + 0 + 16 = 200 bytes.
    return X25519HeaderSize + qint64(PayloadNonceSize) + plainSize +
           TagSize * chunkCount(plainSize);
}

Secret<32> payloadKey(const FileKey& fileKey, const unsigned char (&nonce)[PayloadNonceSize]) {
    // The nonce serves as the HKDF salt, so payloads with different nonces get different keys even
    // from one file key.
    return hkdfSha256(nonce, PayloadNonceSize, fileKey.data(), fileKey.size(), "payload");
}

void sealChunk(const Secret<32>& key, quint64 counter, bool final, const unsigned char* plain,
               std::size_t size, unsigned char* out) {
    unsigned char nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    chunkNonce(counter, final, nonce);
    crypto_aead_chacha20poly1305_ietf_encrypt_detached(out, out + size, nullptr, plain, size,
                                                       nullptr, 0, nullptr, nonce, key.data());
}

bool openChunk(const Secret<32>& key, quint64 counter, bool final, const unsigned char* sealed,
               std::size_t size, unsigned char* out) {
    unsigned char nonce[crypto_aead_chacha20poly1305_IETF_NPUBBYTES];
    chunkNonce(counter, final, nonce);
    // The subtraction is unsigned and would wrap for a size below TagSize.
    const std::size_t plainSize = size - std::size_t(TagSize);
    return crypto_aead_chacha20poly1305_ietf_decrypt_detached(out, nullptr, sealed, plainSize,
                                                              sealed + plainSize, nullptr, 0, nonce,
                                                              key.data()) == 0;
}

} // namespace kestrova::crypto
