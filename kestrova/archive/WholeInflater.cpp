#include "kestrova/archive/WholeInflater.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <libdeflate.h>

namespace kestrova::archive {

void WholeInflater::Free::operator()(libdeflate_decompressor* decompressor) const noexcept {
    libdeflate_free_decompressor(decompressor);
}

WholeInflater::WholeInflater() : m_decompressor(libdeflate_alloc_decompressor()) {
    if (!m_decompressor)
        throw platform::Error(platform::errortext::outOfMemory());
}

WholeInflater::~WholeInflater() = default;

bool WholeInflater::inflate(const char* input, qint64 inputSize, char* output, qint64 outputSize) {
    // Without a count of the bytes made, libdeflate succeeds only when the stream fills the
    // output exactly.
    return libdeflate_deflate_decompress(m_decompressor.get(), input, std::size_t(inputSize),
                                         output, std::size_t(outputSize),
                                         nullptr) == LIBDEFLATE_SUCCESS;
}

} // namespace kestrova::archive
