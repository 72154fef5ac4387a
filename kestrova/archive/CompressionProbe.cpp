#include "kestrova/archive/CompressionProbe.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <QtGlobal>

#include <libdeflate.h>

namespace kestrova::archive {

namespace {

// libdeflate's fastest level still finds repeats and skewed bytes, at a fraction of level 6's time.
constexpr int ProbeLevel = 1;
constexpr qint64 BodySamples = 3;
// What a sample can cost at worst: libdeflate falls back to a stored block, 5 bytes of header.
constexpr qint64 WorstSampleLoss = 16;

} // namespace

void CompressionProbe::Free::operator()(libdeflate_compressor* compressor) const noexcept {
    libdeflate_free_compressor(compressor);
}

CompressionProbe::~CompressionProbe() = default;

CompressionProbe::CompressionProbe() : m_fast(libdeflate_alloc_compressor(ProbeLevel)) {
    if (!m_fast)
        throw platform::Error(platform::errortext::outOfMemory());
    m_scratch = std::make_unique_for_overwrite<char[]>(
        libdeflate_deflate_compress_bound(m_fast.get(), SampleSize));
}

// The first sample stands for itself: files keep their headers, tables and metadata there, which
// compress where the rest (a photo's data) does not. Three samples spread over the rest stand for a
// third of it each. The sums are scaled by 3 × SampleSize, so the rule holds in whole numbers and
// gives the same answer on every machine; it stops as soon as the answer is known.
bool CompressionProbe::worthCompressing(const char* data, std::size_t size) {
    if (size < Minimum)
        return true;
    const auto savedBy = [&](std::size_t at) {
        const std::size_t compressed = libdeflate_deflate_compress(
            m_fast.get(), data + at, SampleSize, m_scratch.get(),
            libdeflate_deflate_compress_bound(m_fast.get(), SampleSize));
        return compressed == 0 ? qint64(0) : qint64(SampleSize) - qint64(compressed);
    };
    constexpr qint64 Scale = BodySamples * qint64(SampleSize);
    const qint64 body = qint64(size - SampleSize);
    const qint64 needed = qint64(size) * qint64(MinimumGainPerMille) * Scale / 1000;
    qint64 saved = savedBy(0) * Scale;
    for (qint64 k = 0; k < BodySamples; ++k) {
        if (saved - (BodySamples - k) * WorstSampleLoss * body >= needed)
            return true;
        const qint64 at = qint64(SampleSize) + (body - qint64(SampleSize)) * k / (BodySamples - 1);
        saved += savedBy(std::size_t(at)) * body;
    }
    return saved >= needed;
}

} // namespace kestrova::archive
