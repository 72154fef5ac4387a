#pragma once

#include <cstddef>
#include <memory>

struct libdeflate_compressor;

namespace kestrova::archive {

class Buffer;

// libdeflate: a file compressed whole, in one call, faster and a little smaller than zlib at the
// same level. It cannot be primed or flushed, so the blocks of a large file stay with zlib.
class WholeDeflater {
public:
    // libdeflate's levels 1 to 12 keep zlib's meaning roughly.
    explicit WholeDeflater(int level = 6);
    ~WholeDeflater();
    WholeDeflater(const WholeDeflater&) = delete;
    WholeDeflater& operator=(const WholeDeflater&) = delete;

    // Compresses size bytes into one final raw Deflate stream in out from outAt on (growing it
    // when needed); returns the bytes produced.
    std::size_t compress(const char* input, std::size_t size, Buffer& out, std::size_t outAt);

private:
    struct Free {
        void operator()(libdeflate_compressor* compressor) const noexcept;
    };

    std::unique_ptr<libdeflate_compressor, Free> m_compressor;
};

} // namespace kestrova::archive
