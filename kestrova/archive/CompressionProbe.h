#pragma once

#include <cstddef>
#include <memory>

struct libdeflate_compressor;

namespace kestrova::archive {

// Tells, from a few samples, whether Deflate would shrink a piece by at least MinimumGain of its
// size; what it would not is stored as it is, which costs next to no time. A piece smaller than
// Minimum is not probed: compressing it whole costs about what probing it would.
class CompressionProbe {
public:
    static constexpr std::size_t Minimum = 64 * 1024;
    static constexpr std::size_t SampleSize = 8 * 1024;
    // Parts per thousand of the piece's size.
    static constexpr std::size_t MinimumGainPerMille = 10;

    CompressionProbe();
    ~CompressionProbe();
    CompressionProbe(const CompressionProbe&) = delete;
    CompressionProbe& operator=(const CompressionProbe&) = delete;

    // The answer depends on the bytes alone, so an archive is the same whoever compresses it.
    bool worthCompressing(const char* data, std::size_t size);

private:
    struct Free {
        void operator()(libdeflate_compressor* compressor) const noexcept;
    };

    std::unique_ptr<libdeflate_compressor, Free> m_fast;
    std::unique_ptr<char[]> m_scratch;
};

} // namespace kestrova::archive
