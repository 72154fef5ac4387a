// Feeds arbitrary bytes as an age file to the decryptor, with the identity the seeds were
// encrypted to, and stops when it releases more plaintext than the file could hold.

#include "kestrova/crypto/AgeDecryptor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The identity of the seeds (tests/fuzz/run-age-fuzz.sh encrypts to its recipient).
const kestrova::crypto::AgeIdentity& identity() {
    static const kestrova::crypto::AgeIdentity key = *kestrova::crypto::AgeIdentity::parse(
        "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0");
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t position = 0;
    qint64 released = 0;
    try {
        kestrova::crypto::decryptAge(
            [&](char* out, qint64 wanted) {
                const std::size_t n = std::min(std::size_t(wanted), size - position);
                std::memcpy(out, data + position, n);
                position += n;
                return qint64(n);
            },
            [&](const char*, qint64 n) { released += n; }, identity());
    } catch (const kestrova::crypto::AgeDecryptionError&) {
        // A refused file: the decryptor's failures are expected here.
    }
    if (released > qint64(size)) {
        std::fprintf(stderr, "released %lld bytes from a file of %zu\n",
                     static_cast<long long>(released), size);
        std::abort();
    }
    return 0;
}
