#include "kestrova/archive/DeflatePiece.h"

#include "kestrova/archive/StoredDeflate.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"

#include <QFile>

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kestrova::archive {

using platform::File;

namespace {

// zlib manual: windowBits -8..-15 gives raw deflate data without a zlib header or trailer; 15
// is the 32 KiB window, level 6 the default compromise, memLevel 8 the default.
constexpr int StandardLevel = 6;
constexpr int FastLevel = 1;
constexpr int RawWindowBits = -15;
constexpr int DeflateMemLevel = 8;
// A sync flush adds an empty stored block (5 bytes) that deflateBound does not count.
constexpr std::size_t FlushRoom = 16;

// Reads from offset to the end of the file into buffer, growing it as needed; returns the bytes
// read. expected is the size the file is thought to have from offset on.
std::size_t readToEnd(File& file, qint64 offset, Buffer& buffer, std::size_t expected) {
    std::size_t size = 0;
    buffer.reserve(expected + 1);
    for (;;) {
        if (size == buffer.capacity())
            buffer.reserve(size * 2, size);
        const qint64 wanted = qint64(buffer.capacity() - size);
        const qint64 n = file.readAt(offset + qint64(size), buffer.data() + size, wanted);
        size += std::size_t(n);
        if (n < wanted) // readAt stops short only at the end of the file
            return size;
    }
}

quint32 crcOf(const char* data, std::size_t size) {
    return libdeflate_crc32(0, data, size);
}

// A whole file: libdeflate when the probe finds it worth it, stored blocks otherwise or when
// libdeflate's output would be larger than them.
std::size_t compressWhole(DeflateWorkspace& workspace, const char* input, std::size_t size,
                          Buffer& out, std::size_t outAt) {
    if (workspace.probe.worthCompressing(input, size)) {
        const std::size_t produced = workspace.whole.compress(input, size, out, outAt);
        if (produced <= storedSize(size, true))
            return produced;
    }
    return writeStored(input, size, true, out, outAt);
}

} // namespace

void Buffer::reserve(std::size_t size, std::size_t keep) {
    if (size <= m_capacity)
        return;
    const std::size_t capacity = std::max(size, m_capacity + m_capacity / 2);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    // Nothing to keep from a buffer never allocated: memcpy takes no null pointer, even for 0
    // bytes.
    if (const std::size_t kept = std::min(keep, m_capacity); kept > 0)
        std::memcpy(grown.get(), m_data.get(), kept);
    m_data = std::move(grown);
    m_capacity = capacity;
}

Deflater::Deflater(CompressionLevel level) {
    if (deflateInit2(&m_stream, level == CompressionLevel::Fast ? FastLevel : StandardLevel,
                     Z_DEFLATED, RawWindowBits, DeflateMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw platform::Error(platform::errortext::outOfMemory());
}

Deflater::~Deflater() {
    deflateEnd(&m_stream);
}

std::size_t Deflater::bound(std::size_t size) {
    return std::size_t(deflateBound(&m_stream, uLong(size))) + FlushRoom;
}

std::size_t Deflater::compress(const char* input, std::size_t size, const char* dictionary,
                               std::size_t dictionarySize, bool last, Buffer& out,
                               std::size_t outAt) {
    deflateReset(&m_stream);
    if (dictionarySize > 0)
        deflateSetDictionary(&m_stream, reinterpret_cast<const Bytef*>(dictionary),
                             uInt(dictionarySize));
    out.reserve(outAt + bound(size), outAt);
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
    m_stream.avail_in = uInt(size);
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    std::size_t produced = 0;
    for (;;) {
        const std::size_t room = out.capacity() - outAt - produced;
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + outAt + produced);
        m_stream.avail_out = uInt(room);
        const int status = deflate(&m_stream, flush);
        produced += room - m_stream.avail_out;
        if (status == Z_STREAM_ERROR)
            throw platform::Error(platform::errortext::outOfMemory());
        const bool done =
            last ? status == Z_STREAM_END : m_stream.avail_in == 0 && m_stream.avail_out != 0;
        if (done)
            return produced;
        out.reserve(out.capacity() * 2, outAt + produced);
    }
}

void DeflatePiece::run(DeflateWorkspace& workspace) noexcept {
    try {
        if (whole)
            compressWholeFile(workspace);
        else
            compressBlock(workspace);
    } catch (...) {
        failure = std::current_exception();
    }
    if (dictionaryAfter)
        dictionaryAfter->give({}); // nothing when the block failed before giving
}

// One open, one query of the file, its bytes read into memory (unless they are there already), and
// the header and data made into one buffer: the writer writes it with one call.
void DeflatePiece::compressWholeFile(DeflateWorkspace& workspace) {
    const char* input = bytes.constData();
    std::size_t size = std::size_t(bytes.size());
    if (!inMemory) {
        File file(diskPath, File::Mode::Read);
        status = file.status();
        size = readToEnd(file, 0, workspace.input, std::size_t(std::max<qint64>(status.size, 0)));
        input = workspace.input.data();
    }
    if (removeOnceRead)
        QFile::remove(diskPath); // what cannot be removed now goes with its folder later

    entry.name = entryName;
    zip::toDosTime(status.lastWrite, entry.dosTime, entry.dosDate);
    entry.externalAttributes = status.attributes;
    entry.crc32 = crcOf(input, size);
    entry.uncompressedSize = size;
    const std::size_t headerSize =
        std::size_t(zip::LocalHeaderSize) + std::size_t(entryName.size());
    entry.compressedSize = compressWhole(workspace, input, size, data, headerSize);
    bytes = QByteArray(); // the compressed form takes its place
    if (entry.uncompressedSize >= zip::Zip64Marker32 || entry.compressedSize >= zip::Zip64Marker32)
        throw platform::Error(platform::errortext::readFailed(
            diskPath, platform::errortext::cause::fileTooLarge())); // it grew so
    const QByteArray header = localHeader(entry, false);
    std::memcpy(data.data(), header.constData(), headerSize);
    dataSize = headerSize + entry.compressedSize;
    crc = entry.crc32;
    inputSize = size;
}

// The block's 32 KiB before it come from the worker that read them: the file is read once.
void DeflatePiece::compressBlock(DeflateWorkspace& workspace) {
    std::size_t size = 0;
    if (last) {
        // The last block takes whatever the file holds from here on.
        size = readToEnd(*source, offset, workspace.input, std::size_t(length));
    } else {
        workspace.input.reserve(std::size_t(length));
        size = std::size_t(source->readAt(offset, workspace.input.data(), length));
    }
    const char* input = workspace.input.data();
    if (dictionaryAfter) {
        const std::size_t end = std::min(size, std::size_t(DeflateDictionarySize));
        dictionaryAfter->give(QByteArray(input + size - end, qsizetype(end)));
    }
    const QByteArray dictionary = dictionaryBefore ? dictionaryBefore->take() : QByteArray();
    crc = crcOf(input, size);
    inputSize = size;
    const bool compress = workspace.probe.worthCompressing(input, size);
    if (compress)
        dataSize = workspace.deflater.compress(input, size, dictionary.constData(),
                                               std::size_t(dictionary.size()), last, data, 0);
    if (!compress || dataSize > storedSize(size, last))
        dataSize = writeStored(input, size, last, data, 0);
}

QByteArray localHeader(const zip::Entry& entry, bool zip64) {
    QByteArray out;
    out.reserve(zip::LocalHeaderSize + entry.name.size() + (zip64 ? 20 : 0));
    zip::appendLe32(out, zip::LocalHeaderSignature);
    zip::appendLe16(out, zip64 ? zip::VersionZip64 : zip::VersionDefault);
    zip::appendLe16(out, entry.flags);
    zip::appendLe16(out, entry.method);
    zip::appendLe16(out, entry.dosTime);
    zip::appendLe16(out, entry.dosDate);
    zip::appendLe32(out, entry.crc32);
    zip::appendLe32(out, zip64 ? zip::Zip64Marker32 : quint32(entry.compressedSize));
    zip::appendLe32(out, zip64 ? zip::Zip64Marker32 : quint32(entry.uncompressedSize));
    zip::appendLe16(out, quint16(entry.name.size()));
    zip::appendLe16(out, zip64 ? zip::Zip64LocalExtraSize : 0);
    out += entry.name;
    if (zip64) {
        zip::appendLe16(out, zip::Zip64ExtraId);
        zip::appendLe16(out, zip::Zip64LocalValuesSize);
        zip::appendLe64(out, entry.uncompressedSize);
        zip::appendLe64(out, entry.compressedSize);
    }
    return out;
}

} // namespace kestrova::archive
