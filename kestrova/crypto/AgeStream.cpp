#include "kestrova/crypto/AgeStream.h"

#include "kestrova/crypto/Hkdf.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <openssl/evp.h>

#include <memory>

namespace kestrova::crypto {

namespace {

constexpr int NonceSize = 12;

// The chunk nonce: an 11-byte big-endian counter, then 1 for the final chunk, 0 before it.
void chunkNonce(quint64 counter, bool final, unsigned char (&nonce)[NonceSize]) {
    for (int i = 10; i >= 0; --i) {
        nonce[i] = static_cast<unsigned char>(counter & 0xFF);
        counter >>= 8;
    }
    nonce[11] = final ? 1 : 0;
}

} // namespace

qint64 chunkCount(qint64 plainSize) {
    return plainSize == 0 ? 1 : (plainSize + ChunkSize - 1) / ChunkSize;
}

qint64 encryptedSize(qint64 plainSize) {
    return X25519HeaderSize + qint64(PayloadNonceSize) + plainSize +
           TagSize * chunkCount(plainSize);
}

Secret<32> payloadKey(const FileKey& fileKey, const unsigned char (&nonce)[PayloadNonceSize]) {
    return hkdfSha256(nonce, PayloadNonceSize, fileKey.data(), fileKey.size(), "payload");
}

// ChaCha20-Poly1305 (RFC 8439) through OpenSSL, whose vector code seals and opens at a few GB/s,
// three times libsodium's pace here: every byte of an encrypted online backup passes through it.
namespace {

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

CipherContext cipherContext(const Secret<32>& key, quint64 counter, bool final, bool encrypt) {
    unsigned char nonce[NonceSize];
    chunkNonce(counter, final, nonce);
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), EVP_chacha20_poly1305(), nullptr, key.data(),
                                      nonce, encrypt ? 1 : 0) != 1)
        throw platform::Error(platform::errortext::outOfMemory());
    return context;
}

} // namespace

void sealChunk(const Secret<32>& key, quint64 counter, bool final, const unsigned char* plain,
               std::size_t size, unsigned char* out) {
    const CipherContext context = cipherContext(key, counter, final, true);
    int written = 0;
    int ended = 0;
    if (EVP_EncryptUpdate(context.get(), out, &written, plain, int(size)) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + written, &ended) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, int(TagSize), out + size) != 1)
        throw platform::Error(platform::errortext::outOfMemory());
}

bool openChunk(const Secret<32>& key, quint64 counter, bool final, const unsigned char* sealed,
               std::size_t size, unsigned char* out) {
    const std::size_t plainSize = size - std::size_t(TagSize);
    const CipherContext context = cipherContext(key, counter, final, false);
    int written = 0;
    int ended = 0;
    // OpenSSL writes the plaintext before it checks the tag: a chunk whose tag fails is wiped.
    const bool opened =
        EVP_DecryptUpdate(context.get(), out, &written, sealed, int(plainSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, int(TagSize),
                            const_cast<unsigned char*>(sealed + plainSize)) == 1 &&
        EVP_DecryptFinal_ex(context.get(), out + written, &ended) == 1;
    if (!opened)
        wipe(out, plainSize);
    return opened;
}

} // namespace kestrova::crypto
