#include "kestrova/archive/ZipWriter.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/FileAttributes.h"

#include <QFileInfo>

#include <memory>
#include <zlib.h>

namespace kestrova::archive {

using platform::Error;
using platform::File;
namespace errortext = platform::errortext;

namespace {

constexpr qint64 ChunkSize = 256 * 1024;
// zlib manual: windowBits -8..-15 gives raw deflate data without a zlib header or trailer; 15
// is the 32 KiB window, level 6 the default compromise, memLevel 8 the default.
constexpr int DeflateLevel = 6;
constexpr int RawWindowBits = -15;
constexpr int DeflateMemLevel = 8;

struct DeflateStream {
    z_stream stream{};
    DeflateStream() {
        if (deflateInit2(&stream, DeflateLevel, Z_DEFLATED, RawWindowBits, DeflateMemLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error(errortext::outOfMemory());
    }
    ~DeflateStream() { deflateEnd(&stream); }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;
};

QByteArray localHeader(const zip::Entry& entry, bool zip64) {
    QByteArray out;
    zip::appendLe32(out, zip::LocalHeaderSignature);
    zip::appendLe16(out, zip64 ? zip::VersionZip64 : zip::VersionDefault);
    zip::appendLe16(out, entry.flags);
    zip::appendLe16(out, entry.method);
    zip::appendLe16(out, entry.dosTime);
    zip::appendLe16(out, entry.dosDate);
    zip::appendLe32(out, 0); // CRC-32, patched after the data
    zip::appendLe32(out, zip64 ? zip::Zip64Marker32 : 0);
    zip::appendLe32(out, zip64 ? zip::Zip64Marker32 : 0);
    zip::appendLe16(out, quint16(entry.name.size()));
    zip::appendLe16(out, zip64 ? 20 : 0);
    out += entry.name;
    if (zip64) {
        zip::appendLe16(out, zip::Zip64ExtraId);
        zip::appendLe16(out, 16);
        zip::appendLe64(out, 0);
        zip::appendLe64(out, 0);
    }
    return out;
}

} // namespace

ZipWriter::ZipWriter(File file, std::vector<zip::Entry> entries, quint64 next)
    : m_file(std::move(file)), m_entries(std::move(entries)), m_next(next) {}

ZipWriter ZipWriter::create(const QString& path) {
    return ZipWriter(File(path, File::Mode::CreateTruncate), {}, 0);
}

ZipWriter ZipWriter::openForUpdate(const QString& path) {
    File file(path, File::Mode::ReadWrite);
    zip::CentralDirectory directory = zip::readCentralDirectory(file);
    return ZipWriter(std::move(file), std::move(directory.entries), directory.offset);
}

void ZipWriter::addFile(const QString& diskPath, const QString& entryName) {
    File source(diskPath, File::Mode::Read);
    const QFileInfo info(diskPath);
    const quint64 expectedSize = quint64(source.size());

    zip::Entry entry;
    entry.name = entryName.toUtf8();
    if (entry.name.size() > 0xFFFF)
        throw Error(errortext::createFailed(entryName, errortext::cause::nameTooLong()));
    zip::toDosTime(info.lastModified(), entry.dosTime, entry.dosDate);
    entry.externalAttributes = platform::windowsAttributes(diskPath);
    entry.localHeaderOffset = m_next;

    DeflateStream deflater;
    // The sizes go into the local header before the data is known; a file whose compressed form
    // might pass 32 bits gets the ZIP64 fields reserved up front.
    const bool zip64 = expectedSize >= zip::Zip64Marker32 ||
                       deflateBound(&deflater.stream, uLong(expectedSize)) >= zip::Zip64Marker32;
    entry.versionNeeded = zip64 ? zip::VersionZip64 : zip::VersionDefault;
    entry.versionMadeBy = entry.versionNeeded;
    const QByteArray header = localHeader(entry, zip64);
    m_file.writeAt(qint64(m_next), header.constData(), header.size());
    quint64 at = m_next + quint64(header.size());

    auto input = std::make_unique<char[]>(ChunkSize);
    auto output = std::make_unique<char[]>(ChunkSize);
    uLong crc = crc32_z(0, nullptr, 0);
    quint64 consumed = 0;
    quint64 produced = 0;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 n = source.read(input.get(), ChunkSize);
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(input.get()), size_t(n));
        consumed += quint64(n);
        flush = n < ChunkSize ? Z_FINISH : Z_NO_FLUSH;
        deflater.stream.next_in = reinterpret_cast<Bytef*>(input.get());
        deflater.stream.avail_in = uInt(n);
        int status = Z_OK;
        do {
            deflater.stream.next_out = reinterpret_cast<Bytef*>(output.get());
            deflater.stream.avail_out = uInt(ChunkSize);
            status = deflate(&deflater.stream, flush);
            const qint64 have = ChunkSize - qint64(deflater.stream.avail_out);
            m_file.writeAt(qint64(at), output.get(), have);
            at += quint64(have);
            produced += quint64(have);
        } while (deflater.stream.avail_out == 0 && status != Z_STREAM_END);
    } while (flush != Z_FINISH);

    if (!zip64 && (consumed >= zip::Zip64Marker32 || produced >= zip::Zip64Marker32))
        throw Error(errortext::writeFailed(
            m_file.path(), errortext::cause::fileTooLarge())); // the file grew while read

    entry.crc32 = quint32(crc);
    entry.compressedSize = produced;
    entry.uncompressedSize = consumed;
    QByteArray fields;
    zip::appendLe32(fields, entry.crc32);
    if (zip64) {
        m_file.writeAt(qint64(entry.localHeaderOffset) + 14, fields.constData(), fields.size());
        QByteArray sizes;
        zip::appendLe64(sizes, consumed);
        zip::appendLe64(sizes, produced);
        m_file.writeAt(qint64(entry.localHeaderOffset) + zip::LocalHeaderSize + entry.name.size() +
                           4,
                       sizes.constData(), sizes.size());
    } else {
        zip::appendLe32(fields, quint32(produced));
        zip::appendLe32(fields, quint32(consumed));
        m_file.writeAt(qint64(entry.localHeaderOffset) + 14, fields.constData(), fields.size());
    }
    m_next = at;
    m_entries.push_back(std::move(entry));
}

void ZipWriter::close() {
    QByteArray directory;
    for (const zip::Entry& entry : m_entries)
        directory += zip::centralRecord(entry);
    const QByteArray end = zip::endRecords(m_entries.size(), m_next, quint64(directory.size()));
    m_file.writeAt(qint64(m_next), directory.constData(), directory.size());
    m_file.writeAt(qint64(m_next) + directory.size(), end.constData(), end.size());
    m_file.truncate(qint64(m_next) + directory.size() + end.size());
    m_file.close();
}

} // namespace kestrova::archive
