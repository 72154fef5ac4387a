#pragma once

#include "kestrova/archive/CompressionProbe.h"
#include "kestrova/archive/DictionaryHandoff.h"
#include "kestrova/archive/WholeDeflater.h"
#include "kestrova/archive/ZipFormat.h"
#include "kestrova/platform/File.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <exception>
#include <memory>
#include <zlib.h>

namespace kestrova::archive {

// A byte buffer that grows without clearing what it gets: every byte is written before it is read.
class Buffer {
public:
    char* data() noexcept { return m_data.get(); }
    const char* data() const noexcept { return m_data.get(); }
    std::size_t capacity() const noexcept { return m_capacity; }
    // Makes room for at least size bytes; the content is kept only up to keep bytes.
    void reserve(std::size_t size, std::size_t keep = 0);

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
};

// How hard the workers compress: zlib's default level (6) for backups, which must stay small, or
// the fastest (1) for a copy made while the user waits.
enum class CompressionLevel { Standard, Fast };

// How the workers of an archive run.
struct CompressionSettings {
    CompressionLevel level = CompressionLevel::Standard;
    // Below the practice's programs, for a backup nobody waits for.
    bool background = false;
};

// One raw Deflate stream of zlib, made once and reset for every block of a large file it
// compresses.
class Deflater {
public:
    explicit Deflater(CompressionLevel level = CompressionLevel::Standard);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The most that compress can produce for size bytes of input.
    std::size_t bound(std::size_t size);
    // Compresses size bytes of input into out from outAt on (growing it when needed) and returns
    // the bytes produced. A piece after the first is primed with the 32 KiB of input before it and
    // ends with a sync flush, so the pieces of a file joined in order form one stream; the last
    // piece finishes it.
    std::size_t compress(const char* input, std::size_t size, const char* dictionary,
                         std::size_t dictionarySize, bool last, Buffer& out, std::size_t outAt);

private:
    z_stream m_stream{};
};

// What a worker needs to compress a piece: its own compressors and input buffer, reused piece
// after piece.
struct DeflateWorkspace {
    explicit DeflateWorkspace(CompressionLevel level = CompressionLevel::Standard)
        : deflater(level), whole(level == CompressionLevel::Fast ? 1 : 6) {}

    Deflater deflater;
    WholeDeflater whole;
    CompressionProbe probe;
    Buffer input;
};

// One piece of the archive's data: a whole small file, made into its local header and compressed
// data ready to be written at once, or a block of a large file whose pieces follow one another.
// Data that Deflate would not shrink goes as stored blocks, still in a Deflate stream.
struct DeflatePiece {
    // What to compress.
    QString diskPath;              // a whole file, opened by the worker
    QByteArray bytes;              // or a whole file already in memory
    platform::File::Status status; // with what its query told
    bool inMemory = false;
    QByteArray entryName;                   // its entry name, in UTF-8
    std::shared_ptr<platform::File> source; // a block of a file that the writer opened
    // A block's 32 KiB before it, from the worker that read them, and its own last 32 KiB, for
    // the worker of the next block.
    std::shared_ptr<DictionaryHandoff> dictionaryBefore;
    std::shared_ptr<DictionaryHandoff> dictionaryAfter;
    qint64 offset = 0;
    qint64 length = 0;
    bool whole = false;
    bool removeOnceRead = false; // a whole file that nobody needs once it is read
    bool first = false;
    bool last = false;
    zip::Entry entry;    // a whole file's entry, or a large file's, given with its first block
    bool zip64 = false;  // a large file's header reserves the ZIP64 sizes
    qint64 budgeted = 0; // what the piece holds, as taken from the pipeline's budget

    // What came out.
    Buffer data;
    std::size_t dataSize = 0; // a whole file's header and data, or a block's compressed bytes
    quint32 crc = 0;          // of the input
    quint64 inputSize = 0;
    std::exception_ptr failure;

    // Compresses the piece; a failure is kept in failure, for the writer to throw in turn.
    void run(DeflateWorkspace& workspace) noexcept;

private:
    void compressWholeFile(DeflateWorkspace& workspace);
    void compressBlock(DeflateWorkspace& workspace);
};

// A file of this size or less goes as one whole piece, a larger one in blocks of this size.
inline constexpr qint64 DeflateBlockSize = 1024 * 1024;
// Deflate's window: each block is primed with this much input before it.
inline constexpr qint64 DeflateDictionarySize = 32 * 1024;

// The local header of an entry: with the real CRC and sizes, or, for a file too large to know
// them up front, zeros to be patched after its data (ZIP64 fields reserved when zip64).
QByteArray localHeader(const zip::Entry& entry, bool zip64);

} // namespace kestrova::archive
