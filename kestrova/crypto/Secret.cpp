#include "kestrova/crypto/Secret.h"

#include "kestrova/platform/Error.h"

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::crypto {

void wipe(void* data, std::size_t size) noexcept {
    sodium_memzero(data, size);
}

void wipe(std::string& text) noexcept {
    // The whole room, so that a shorter text written over a longer one leaves nothing either.
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size());
    text.clear();
}

void requireSodium() {
    // sodium_init answers 1 when it had already run, -1 only when it cannot start.
    if (sodium_init() < 0)
        throw platform::Error(u"Erreur, le chiffrement ne peut pas démarrer"_s);
}

void randomBytes(unsigned char* data, std::size_t size) {
    requireSodium();
    randombytes_buf(data, size);
}

} // namespace kestrova::crypto
