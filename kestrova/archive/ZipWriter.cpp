#include "kestrova/archive/ZipWriter.h"

#include "kestrova/archive/ArchiveOutput.h"
#include "kestrova/archive/CompressionQueue.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <numeric>
#include <optional>
#include <zlib.h>

namespace kestrova::archive {

using platform::Error;
using platform::File;
namespace errortext = platform::errortext;

namespace {

// zlib's compressBound, plus the empty block that each sync flush adds.
quint64 compressedBound(quint64 size, quint64 blocks) {
    // For 1,048,576 bytes in one block this gives 1,048,576 + 256 + 64 + 0 + 13 + 6 = 1,048,915.
    return size + (size >> 12) + (size >> 14) + (size >> 25) + 13 + 6 * blocks;
}

// The limit counts UTF-8 bytes, not characters, because the header's name length field has 16
// bits: 40,000 letters "é" make 80,000 bytes and are refused.
QByteArray entryNameOf(const QString& entryName) {
    QByteArray name = entryName.toUtf8();
    if (name.size() > 0xFFFF)
        throw Error(errortext::createFailed(entryName, errortext::cause::nameTooLong()));
    return name;
}

// The pieces of the files in their order: a small file whole, a large one block after block.
class PieceSource {
public:
    PieceSource(const QString& folder, const NextSourceFile& next,
                const std::function<bool()>& removable)
        : m_folder(folder), m_nextFile(next), m_removable(removable) {}

    // The next piece, or nothing when every file has been given.
    std::unique_ptr<DeflatePiece> next() {
        // While m_large is set, a large file is still being cut up, and no new file is asked for
        // until its last block clears it. This keeps the blocks of one entry together.
        if (!m_large) {
            std::optional<SourceFile> file = m_nextFile();
            if (!file)
                return nullptr;
            // Tested before the size, so a file whose bytes were kept goes out as one whole piece
            // even when it is larger than a block.
            if (file->copied && file->copied->bytesKept)
                return keptPiece(*file);
            // A file of exactly DeflateBlockSize is still whole; one byte more makes it a large
            // file of at least two blocks, if its size is the same when it is opened.
            if (file->size <= DeflateBlockSize) {
                std::unique_ptr<DeflatePiece> piece = wholePiece(*file, pathOf(*file));
                // Asked anew for each file, after the file has been obtained, so the answer may
                // differ from one file to the next.
                piece->removeOnceRead = m_removable();
                return piece;
            }
            openLarge(*file, pathOf(*file));
        }
        return nextBlock();
    }

private:
    struct LargeFile {
        // Shared with each block's piece: the file stays open for queued blocks even after this
        // structure is gone.
        std::shared_ptr<File> source;
        QString path;
        qint64 size = 0;
        qint64 nextOffset = 0;
        zip::Entry entry;
        bool zip64 = false;
        bool removeOnceRead = false;
        std::shared_ptr<DictionaryHandoff> dictionary; // from the block before to the next
    };

    QString pathOf(const SourceFile& file) const {
        return file.diskPath.isEmpty() ? m_folder + u'/' + file.entryName : file.diskPath;
    }

    static std::unique_ptr<DeflatePiece> wholePiece(const SourceFile& file, const QString& path) {
        auto piece = std::make_unique<DeflatePiece>();
        piece->whole = true;
        piece->diskPath = path;
        piece->entryName = entryNameOf(file.entryName);
        piece->length = file.size;
        return piece;
    }

    std::unique_ptr<DeflatePiece> keptPiece(SourceFile& file) {
        platform::CopiedFile& copied = *file.copied;
        std::unique_ptr<DeflatePiece> piece = wholePiece(file, pathOf(file));
        piece->removeOnceRead = m_removable() && copied.written; // kept only: nothing to remove
        piece->length = copied.bytes.size();
        piece->bytes = std::move(copied.bytes);
        piece->status = copied.status;
        piece->inMemory = true;
        return piece;
    }

    void openLarge(const SourceFile& file, const QString& path) {
        LargeFile large;
        large.source = std::make_shared<File>(path, File::Mode::Read);
        large.path = path;
        // Size, time and attributes come from the opened file, not from the caller's list, which
        // may be older.
        const File::Status status = large.source->status();
        large.size = status.size;
        large.entry.name = entryNameOf(file.entryName);
        zip::toDosTime(status.lastWrite, large.entry.dosTime, large.entry.dosDate);
        large.entry.externalAttributes = status.attributes;
        // The sizes go into the local header before the data is known; a file whose compressed
        // form might pass 32 bits gets the ZIP64 fields reserved up front.
        const quint64 blocks = quint64(large.size / DeflateBlockSize + 1);
        // The marker value itself already needs ZIP64, since in a 32-bit field it means "see the
        // extra field". A file of 4,294,000,000 bytes fits, but its bound adds 1,048,339 from the
        // first shift alone and passes 4,294,967,295, so it gets the ZIP64 fields too.
        large.zip64 = quint64(large.size) >= zip::Zip64Marker32 ||
                      compressedBound(quint64(large.size), blocks) >= zip::Zip64Marker32;
        large.entry.versionNeeded = large.zip64 ? zip::VersionZip64 : zip::VersionDefault;
        // Both versions, 20 and 45, leave the high byte at 0, the MS-DOS host, which is what makes
        // the reader apply the external attributes.
        large.entry.versionMadeBy = large.entry.versionNeeded;
        large.removeOnceRead = m_removable();
        m_large = std::move(large);
    }

    std::unique_ptr<DeflatePiece> nextBlock() {
        LargeFile& large = *m_large;
        auto piece = std::make_unique<DeflatePiece>();
        piece->source = large.source;
        piece->diskPath = large.path;
        piece->offset = large.nextOffset;
        // With a block size B, a file of 2B + 10 bytes gives pieces of B, B and 10. A file found
        // empty on opening still gives one piece of length 0 that is both first and last, so its
        // entry is written and finished.
        piece->length = std::min(DeflateBlockSize, large.size - large.nextOffset);
        piece->first = large.nextOffset == 0;
        piece->last = large.nextOffset + piece->length >= large.size;
        // Takes the handoff that the previous block was given as its dictionaryAfter; it is null
        // for the first block. This must happen before the next line stores a new one, which this
        // piece and its successor then share.
        piece->dictionaryBefore = std::move(large.dictionary);
        if (!piece->last)
            piece->dictionaryAfter = large.dictionary = std::make_shared<DictionaryHandoff>();
        piece->removeOnceRead = large.removeOnceRead;
        if (piece->first) {
            piece->entry = large.entry;
            piece->zip64 = large.zip64;
        }
        large.nextOffset += piece->length;
        if (piece->last)
            m_large.reset();
        return piece;
    }

    const QString& m_folder;
    const NextSourceFile& m_nextFile;
    const std::function<bool()>& m_removable;
    std::optional<LargeFile> m_large;
};

// The entry whose blocks are being written.
struct LargeEntry {
    zip::Entry entry;
    bool zip64 = false;
    QString path;
    uLong crc = 0;
    // Uncompressed bytes read so far; produced counts the compressed bytes written for them.
    quint64 consumed = 0;
    quint64 produced = 0;
};

// Puts the CRC and sizes of a large file, known once its last block is written, into its local
// header; returns its entry.
zip::Entry finishLarge(ArchiveOutput& out, LargeEntry& large) {
    // Checked before any patching: without the reserved extra field there is no place in the
    // header for a size this large.
    if (!large.zip64 &&
        (large.consumed >= zip::Zip64Marker32 || large.produced >= zip::Zip64Marker32))
        throw Error(errortext::writeFailed(
            out.path(), errortext::cause::fileTooLarge())); // the file grew while read
    zip::Entry& entry = large.entry;
    entry.crc32 = quint32(large.crc);
    entry.compressedSize = large.produced;
    entry.uncompressedSize = large.consumed;
    QByteArray fields;
    zip::appendLe32(fields, entry.crc32);
    if (large.zip64) {
        out.patch(entry.localHeaderOffset + zip::LocalHeaderCrcOffset, fields.constData(),
                  std::size_t(fields.size()));
        QByteArray sizes;
        zip::appendLe64(sizes, entry.uncompressedSize);
        zip::appendLe64(sizes, entry.compressedSize);
        // The extra field's values start after the fixed header, the name and the field's own
        // 4-byte head: for a 10-byte name at 30 + 10 + 4 = 44 from the header's start. The
        // uncompressed size comes first here, the reverse of the classic fields below.
        out.patch(entry.localHeaderOffset + zip::LocalHeaderSize + quint64(entry.name.size()) +
                      zip::ExtraFieldHeaderSize,
                  sizes.constData(), std::size_t(sizes.size()));
    } else {
        zip::appendLe32(fields, quint32(entry.compressedSize));
        zip::appendLe32(fields, quint32(entry.uncompressedSize));
        out.patch(entry.localHeaderOffset + zip::LocalHeaderCrcOffset, fields.constData(),
                  std::size_t(fields.size()));
    }
    // Ends the hold begun with the first block; it has to follow the last patch, as the header may
    // not change afterwards.
    out.release();
    return std::move(entry);
}

// Writes a compressed piece: a whole file with its header as it is, a large file's block after
// its header (for the first) and followed by the header's patch (for the last).
// Returns the entry that the piece completes, if it does.
std::optional<zip::Entry> writePiece(ArchiveOutput& out, LargeEntry& current, DeflatePiece& piece) {
    // Rethrown when the piece's turn comes, before any of its bytes reach the archive.
    if (piece.failure)
        std::rethrow_exception(piece.failure);
    if (piece.whole) {
        // Taken before the append, which moves the end past this entry's header.
        piece.entry.localHeaderOffset = out.end();
        out.append(piece.data.data(), piece.dataSize);
        return std::move(piece.entry);
    }
    if (piece.first) {
        // The fields not named here start at zero, so no CRC or count carries over from the
        // previous large file.
        current = LargeEntry{std::move(piece.entry), piece.zip64, piece.diskPath};
        current.entry.localHeaderOffset = out.end();
        out.holdFrom(current.entry.localHeaderOffset); // its header is patched after its data
        current.crc = crc32_z(0, nullptr, 0);
        const QByteArray header = localHeader(current.entry, current.zip64);
        out.append(header.constData(), std::size_t(header.size()));
    }
    // A block before the last must be full, or the following ones would no longer join up. The
    // last may differ from its planned length, because the header gets the bytes really read.
    if (!piece.last && piece.inputSize != quint64(piece.length))
        throw Error(errortext::readFailed(current.path,
                                          errortext::cause::fileInUse())); // it shrank while read
    out.append(piece.data.data(), piece.dataSize);
    // Joins the CRC of this block to that of all before it without reading the data again; the
    // result is right only when blocks are combined in file order.
    current.crc = crc32_combine(current.crc, piece.crc, z_off_t(piece.inputSize));
    current.consumed += piece.inputSize;
    current.produced += piece.dataSize;
    if (piece.last)
        return finishLarge(out, current);
    return std::nullopt;
}

// Records are gathered in chunks of about this size: no chunk is ever copied to grow.
constexpr qsizetype DirectoryChunkSize = 1024 * 1024;

} // namespace

ZipWriter::ZipWriter(ArchiveOutput out, int workers, CompressionSettings settings)
    : m_out(std::move(out)), m_workers(workers), m_settings(settings) {}

void ZipWriter::record(const zip::Entry& entry) {
    const QByteArray record = zip::centralRecord(entry);
    // A new chunk starts when the record would not fit: with 1,048,500 of 1,048,576 bytes used, a
    // 100-byte record opens the next one. The chunks together, in order, form the central
    // directory.
    if (m_directory.empty() ||
        m_directory.back().size() + record.size() > m_directory.back().capacity()) {
        m_directory.emplace_back();
        m_directory.back().reserve(std::max(DirectoryChunkSize, record.size()));
    }
    m_directory.back() += record;
    ++m_entryCount;
}

ZipWriter ZipWriter::create(const QString& path, int workers, CompressionSettings settings) {
    return ZipWriter(ArchiveOutput(File(path, File::Mode::CreateTruncate), 0), workers, settings);
}

int ZipWriter::defaultWorkers() {
    return CompressionQueue::defaultWorkers();
}

void ZipWriter::addFile(const QString& diskPath, const QString& entryName) {
    // The size looked up here decides between a whole piece and a large file.
    addFiles(QString(), {SourceFile{entryName, QFileInfo(diskPath).size(), diskPath, {}}});
}

void ZipWriter::addFiles(const QString& folder, const std::vector<SourceFile>& files,
                         const CompressionProgress& progress, SourceFiles afterwards) {
    const qint64 total =
        std::accumulate(files.begin(), files.end(), qint64(0),
                        [](qint64 sum, const SourceFile& file) { return sum + file.size; });
    if (progress)
        progress(0, total);
    auto file = files.begin();
    addFiles(
        folder,
        [&]() -> std::optional<SourceFile> {
            if (file == files.end())
                return std::nullopt;
            return *file++;
        },
        [&](qint64 done, std::size_t) {
            // The count follows bytes really read, so a file that grew could pass the total: 120
            // of 100 is reported as 100.
            if (progress)
                progress(std::min(done, total), total);
        },
        [afterwards] { return afterwards == SourceFiles::RemovedOnceRead; });
}

void ZipWriter::addFiles(const QString& folder, const NextSourceFile& next,
                         const std::function<void(qint64 compressed, std::size_t files)>& written,
                         const std::function<bool()>& removable, MemoryBudget* shared) {
    MemoryBudget own;
    MemoryBudget& budget = shared ? *shared : own;
    CompressionQueue queue(m_workers, m_settings, budget);
    PieceSource source(folder, next, removable);
    // Without workers a piece is compressed as it is queued: one at a time is enough.
    const std::size_t maxPieces = m_workers <= 1 ? 1 : budget::CompressionQueuePieces;
    LargeEntry current;
    qint64 done = 0;
    std::size_t files = 0;
    bool more = true;
    for (;;) {
        // An empty queue takes its next piece whatever the budget holds: writing it is what gives
        // bytes back.
        while (more && queue.size() < maxPieces &&
               (queue.size() == 0 || budget.held() < budget.bytes())) {
            std::unique_ptr<DeflatePiece> piece = source.next();
            if (!piece) {
                more = false;
                break;
            }
            piece->budgeted = piece->length;
            if (!piece->inMemory) // kept bytes were taken by whoever kept them
                budget.take(piece->budgeted);
            queue.push(std::move(piece));
        }
        if (queue.size() == 0)
            return;
        // A quarter of the queue at a time: the workers keep the rest to go on with.
        const std::size_t atLeast = more ? queue.size() / 4 : 1;
        for (std::unique_ptr<DeflatePiece>& piece : queue.takeCompressed(atLeast)) {
            if (std::optional<zip::Entry> entry = writePiece(m_out, current, *piece))
                record(*entry);
            if (piece->last && piece->removeOnceRead) {
                piece->source.reset();
                QFile::remove(piece->diskPath);
            }
            done += qint64(piece->inputSize);
            if (piece->whole || piece->last)
                ++files;
            budget.give(piece->budgeted);
            piece.reset();
            if (written)
                written(done, files);
        }
    }
}

void ZipWriter::keepDigest() {
    m_out.keepDigest();
}

QString ZipWriter::md5Hex() const {
    return m_out.md5Hex();
}

void ZipWriter::close() {
    // Taken before the records are appended, since the end records must name where the directory
    // starts. If the entries end at 5,000 and two records take 60 bytes each, offset is 5,000,
    // size is 120 and the end records begin at 5,120.
    const quint64 offset = m_out.end();
    quint64 size = 0;
    for (const QByteArray& chunk : m_directory) {
        m_out.append(chunk.constData(), std::size_t(chunk.size()));
        size += quint64(chunk.size());
    }
    const QByteArray end = zip::endRecords(m_entryCount, offset, size);
    m_out.append(end.constData(), std::size_t(end.size()));
    m_out.close();
}

} // namespace kestrova::archive
