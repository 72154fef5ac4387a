#include "kestrova/crypto/Hkdf.h"

#include <sodium.h>

namespace kestrova::crypto {

namespace {

// libsodium's state holds the key's pads: it is wiped like a key.
class HmacState {
public:
    HmacState(const unsigned char* key, std::size_t size) {
        crypto_auth_hmacsha256_init(&m_state, key, size);
    }
    ~HmacState() { wipe(&m_state, sizeof m_state); }
    HmacState(const HmacState&) = delete;
    HmacState& operator=(const HmacState&) = delete;

    void add(const unsigned char* data, std::size_t size) {
        crypto_auth_hmacsha256_update(&m_state, data, size);
    }
    void finish(unsigned char* out) { crypto_auth_hmacsha256_final(&m_state, out); }

private:
    crypto_auth_hmacsha256_state m_state;
};

} // namespace

Secret<32> hkdfSha256(const unsigned char* salt, std::size_t saltSize, const unsigned char* ikm,
                      std::size_t ikmSize, std::string_view info) {
    requireSodium();
    // Extract: an empty salt is HMAC's key of zeros, which HMAC pads an empty key to anyway;
    // libsodium wants a pointer even for no bytes.
    const unsigned char noSalt = 0;
    Secret<32> prk;
    {
        HmacState extract(saltSize == 0 ? &noSalt : salt, saltSize);
        extract.add(ikm, ikmSize);
        extract.finish(prk.data());
    }
    // Expand: 32 bytes are T(1) = HMAC(PRK, info || 0x01).
    Secret<32> out;
    HmacState expand(prk.data(), prk.size());
    expand.add(reinterpret_cast<const unsigned char*>(info.data()), info.size());
    const unsigned char counter = 1;
    expand.add(&counter, 1);
    expand.finish(out.data());
    return out;
}

void hmacSha256(const Secret<32>& key, const unsigned char* data, std::size_t size,
                unsigned char (&mac)[32]) {
    requireSodium();
    HmacState state(key.data(), key.size());
    state.add(data, size);
    state.finish(mac);
}

} // namespace kestrova::crypto
