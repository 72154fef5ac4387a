/*
 * Compresses a whole input in one libdeflate call, through one compressor allocated at
 * construction and used again by each compress. A null compressor and a zero result both end in
 * the out-of-memory error. The compressor is working state, so two threads must not compress
 * through one object at once.
 */
#include "kestrova/archive/WholeDeflater.h"

#include "kestrova/archive/DeflatePiece.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <libdeflate.h>

namespace kestrova::archive {

void WholeDeflater::Free::operator()(libdeflate_compressor* compressor) const noexcept {
    libdeflate_free_compressor(compressor);
}

WholeDeflater::WholeDeflater(int level) : m_compressor(libdeflate_alloc_compressor(level)) {
    if (!m_compressor)
        throw platform::Error(platform::errortext::outOfMemory());
}

WholeDeflater::~WholeDeflater() = default;

std::size_t WholeDeflater::compress(const char* input, std::size_t size, Buffer& out,
                                    std::size_t outAt) {
    const std::size_t bound = libdeflate_deflate_compress_bound(m_compressor.get(), size);
    // Room for the worst case is made before data() is asked for, as growing may move the bytes.
    out.reserve(outAt + bound, outAt);
    const std::size_t produced =
        libdeflate_deflate_compress(m_compressor.get(), input, size, out.data() + outAt, bound);
    if (produced == 0) // libdeflate's bound always fits: never seen
        throw platform::Error(platform::errortext::outOfMemory());
    return produced;
}

} // namespace kestrova::archive
