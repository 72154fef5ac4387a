#include "kestrova/archive/ZipWriter.h"

#include "kestrova/archive/CompressionQueue.h"
#include "kestrova/archive/DeflatePiece.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <numeric>
#include <optional>
#include <zlib.h>

namespace kestrova::archive {

using platform::Error;
using platform::File;
namespace errortext = platform::errortext;

namespace {

// The queue between the walk and the archive holds at most this much: a bound on the memory of a
// backup whatever the tree (each piece's compressed bytes, plus one block per worker in work).
constexpr qint64 MaxQueuedBytes = 32 * 1024 * 1024;
// Enough small files in the queue to keep every worker busy while the archive is written.
constexpr std::size_t MaxQueuedPieces = 1024;
// zlib's compressBound, plus the empty block that each sync flush adds.
quint64 compressedBound(quint64 size, quint64 blocks) {
    return size + (size >> 12) + (size >> 14) + (size >> 25) + 13 + 6 * blocks;
}

QByteArray entryNameOf(const QString& entryName) {
    QByteArray name = entryName.toUtf8();
    if (name.size() > 0xFFFF)
        throw Error(errortext::createFailed(entryName, ENAMETOOLONG));
    return name;
}

// A large file on its way into the archive: the blocks not yet queued, and what its header needs
// once the last one is written.
struct LargeFile {
    std::shared_ptr<File> source;
    qint64 size = 0;
    qint64 nextOffset = 0;
    zip::Entry entry;
    bool zip64 = false;
};

// The entry whose blocks are being written.
struct LargeEntry {
    zip::Entry entry;
    bool zip64 = false;
    QString path;
    quint64 at = 0; // where its next block goes
    uLong crc = 0;
    quint64 consumed = 0;
    quint64 produced = 0;
};

std::unique_ptr<DeflatePiece> wholePiece(const SourceFile& file) {
    auto piece = std::make_unique<DeflatePiece>();
    piece->whole = true;
    piece->diskPath = file.diskPath;
    piece->entryName = entryNameOf(file.entryName);
    piece->length = file.size;
    return piece;
}

LargeFile openLarge(const SourceFile& file) {
    LargeFile large;
    large.source = std::make_shared<File>(file.diskPath, File::Mode::Read);
    const File::Status status = large.source->status();
    large.size = status.size;
    large.entry.name = entryNameOf(file.entryName);
    zip::toDosTime(status.lastWrite, large.entry.dosTime, large.entry.dosDate);
    large.entry.externalAttributes = status.attributes;
    // The sizes go into the local header before the data is known; a file whose compressed form
    // might pass 32 bits gets the ZIP64 fields reserved up front.
    const quint64 blocks = quint64(large.size / DeflateBlockSize + 1);
    large.zip64 = quint64(large.size) >= zip::Zip64Marker32 ||
                  compressedBound(quint64(large.size), blocks) >= zip::Zip64Marker32;
    large.entry.versionNeeded = large.zip64 ? zip::VersionZip64 : zip::VersionDefault;
    large.entry.versionMadeBy = large.entry.versionNeeded;
    return large;
}

std::unique_ptr<DeflatePiece> nextBlock(LargeFile& large) {
    auto piece = std::make_unique<DeflatePiece>();
    piece->source = large.source;
    piece->offset = large.nextOffset;
    piece->length = std::min(DeflateBlockSize, large.size - large.nextOffset);
    piece->first = large.nextOffset == 0;
    piece->last = large.nextOffset + piece->length >= large.size;
    if (piece->first) {
        piece->entry = large.entry;
        piece->zip64 = large.zip64;
    }
    large.nextOffset += piece->length;
    return piece;
}

// Puts the CRC and sizes of a large file, known once its last block is written, into its local
// header; returns its entry.
zip::Entry finishLarge(File& archive, LargeEntry& large) {
    if (!large.zip64 &&
        (large.consumed >= zip::Zip64Marker32 || large.produced >= zip::Zip64Marker32))
        throw Error(errortext::writeFailed(archive.path(), EFBIG)); // the file grew while read
    zip::Entry& entry = large.entry;
    entry.crc32 = quint32(large.crc);
    entry.compressedSize = large.produced;
    entry.uncompressedSize = large.consumed;
    QByteArray fields;
    zip::appendLe32(fields, entry.crc32);
    if (large.zip64) {
        archive.writeAt(qint64(entry.localHeaderOffset) + 14, fields.constData(), fields.size());
        QByteArray sizes;
        zip::appendLe64(sizes, entry.uncompressedSize);
        zip::appendLe64(sizes, entry.compressedSize);
        archive.writeAt(qint64(entry.localHeaderOffset) + zip::LocalHeaderSize + entry.name.size() +
                            4,
                        sizes.constData(), sizes.size());
    } else {
        zip::appendLe32(fields, quint32(entry.compressedSize));
        zip::appendLe32(fields, quint32(entry.uncompressedSize));
        archive.writeAt(qint64(entry.localHeaderOffset) + 14, fields.constData(), fields.size());
    }
    return std::move(entry);
}

} // namespace

ZipWriter::ZipWriter(File file, std::vector<zip::Entry> entries, quint64 next, int workers)
    : m_file(std::move(file)), m_entries(std::move(entries)), m_next(next), m_workers(workers) {}

ZipWriter ZipWriter::create(const QString& path, int workers) {
    return ZipWriter(File(path, File::Mode::CreateTruncate), {}, 0, workers);
}

ZipWriter ZipWriter::openForUpdate(const QString& path, int workers) {
    File file(path, File::Mode::ReadWrite);
    zip::CentralDirectory directory = zip::readCentralDirectory(file);
    return ZipWriter(std::move(file), std::move(directory.entries), directory.offset, workers);
}

int ZipWriter::defaultWorkers() {
    return CompressionQueue::defaultWorkers();
}

void ZipWriter::addFile(const QString& diskPath, const QString& entryName) {
    addFiles({SourceFile{diskPath, entryName, QFileInfo(diskPath).size()}});
}

void ZipWriter::addFiles(const std::vector<SourceFile>& files,
                         const CompressionProgress& progress) {
    const qint64 total =
        std::accumulate(files.begin(), files.end(), qint64(0),
                        [](qint64 sum, const SourceFile& f) { return sum + f.size; });
    CompressionQueue queue(m_workers);
    const std::size_t maxPieces = m_workers <= 1 ? 1 : MaxQueuedPieces;
    qint64 queuedBytes = 0;
    std::size_t next = 0;
    std::optional<LargeFile> large;
    const auto fill = [&] {
        while (queue.size() < maxPieces && queuedBytes < MaxQueuedBytes) {
            std::unique_ptr<DeflatePiece> piece;
            if (large) {
                piece = nextBlock(*large);
                if (piece->last)
                    large.reset();
            } else if (next < files.size()) {
                const SourceFile& file = files[next++];
                if (file.size <= DeflateBlockSize) {
                    piece = wholePiece(file);
                } else {
                    large = openLarge(file);
                    piece = nextBlock(*large);
                    piece->diskPath = file.diskPath;
                }
            } else {
                return;
            }
            queuedBytes += piece->length;
            queue.push(std::move(piece));
        }
    };

    LargeEntry current;
    qint64 done = 0;
    if (progress)
        progress(0, total);
    for (fill(); queue.size() > 0; fill()) {
        const std::unique_ptr<DeflatePiece> piece = queue.takeOldest();
        queuedBytes -= piece->length;
        if (piece->failure)
            std::rethrow_exception(piece->failure);
        if (piece->whole) {
            zip::Entry entry = std::move(piece->entry);
            entry.localHeaderOffset = m_next;
            m_file.writeAt(qint64(m_next), piece->data.data(), qint64(piece->dataSize));
            m_next += piece->dataSize;
            m_entries.push_back(std::move(entry));
        } else {
            if (piece->first) {
                current = LargeEntry{std::move(piece->entry), piece->zip64, piece->diskPath};
                current.entry.localHeaderOffset = m_next;
                current.crc = crc32_z(0, nullptr, 0);
                const QByteArray header = localHeader(current.entry, current.zip64);
                m_file.writeAt(qint64(m_next), header.constData(), header.size());
                current.at = m_next + quint64(header.size());
            }
            if (!piece->last && piece->inputSize != quint64(piece->length))
                throw Error(errortext::readFailed(current.path, EIO)); // it shrank while read
            m_file.writeAt(qint64(current.at), piece->data.data(), qint64(piece->dataSize));
            current.at += piece->dataSize;
            current.crc = crc32_combine(current.crc, piece->crc, z_off_t(piece->inputSize));
            current.consumed += piece->inputSize;
            current.produced += piece->dataSize;
            if (piece->last) {
                m_entries.push_back(finishLarge(m_file, current));
                m_next = current.at;
            }
        }
        done += qint64(piece->inputSize);
        if (progress)
            progress(std::min(done, total), total);
    }
}

void ZipWriter::close() {
    QByteArray directory;
    for (const zip::Entry& entry : m_entries)
        directory += zip::centralRecord(entry);
    const QByteArray end = zip::endRecords(m_entries.size(), m_next, quint64(directory.size()));
    directory += end;
    m_file.writeAt(qint64(m_next), directory.constData(), directory.size());
    m_file.truncate(qint64(m_next) + directory.size());
    m_file.close();
}

} // namespace kestrova::archive
