#pragma once

#include <QtGlobal>

#include <memory>

struct libdeflate_decompressor;

namespace kestrova::archive {

// libdeflate's decompressor: an entry whose compressed and inflated forms both fit in memory at
// once is inflated in one call, about twice as fast as zlib's streaming inflate.
class WholeInflater {
public:
    WholeInflater();
    ~WholeInflater();
    WholeInflater(const WholeInflater&) = delete;
    WholeInflater& operator=(const WholeInflater&) = delete;

    // Inflates the raw Deflate stream at input into exactly outputSize bytes at output; false when
    // the stream is damaged or gives more or fewer bytes. Bytes after the stream's end are ignored,
    // as zlib ignores them.
    bool inflate(const char* input, qint64 inputSize, char* output, qint64 outputSize);

private:
    struct Free {
        void operator()(libdeflate_decompressor* decompressor) const noexcept;
    };

    std::unique_ptr<libdeflate_decompressor, Free> m_decompressor;
};

} // namespace kestrova::archive
