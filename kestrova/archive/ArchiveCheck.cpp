#include "kestrova/archive/ArchiveCheck.h"

#include "kestrova/archive/CodePage437.h"
#include "kestrova/archive/DataTree.h"
#include "kestrova/archive/EntryPath.h"
#include "kestrova/archive/WholeInflater.h"
#include "kestrova/archive/ZipFormat.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#define ZLIB_CONST // the inflater reads straight from the input buffer, which it never changes
#include <zlib.h>

namespace kestrova::archive {

namespace {

using Outcome = ArchiveCheck::Outcome;

constexpr quint32 DataDescriptorSignature = 0x08074b50;
constexpr quint16 FlagDataDescriptor = 0x0008;
// zlib manual: a negative windowBits reads raw deflate data, without zlib header or trailer.
constexpr int RawWindowBits = -15;
// An entry this small both ways is inflated in one call, as the restore does.
constexpr qint64 WholeInflateMaxInput = 64 * 1024;
constexpr qint64 WholeInflateMaxOutput = 1024 * 1024;
constexpr qint64 InflateOutputSize = 256 * 1024;

// Ends the reading of the archive's structure; the rest of the input is only hashed.
struct Damage {
    Outcome outcome;
    qint64 entry = 0;
};

[[noreturn]] void damaged() {
    throw Damage{Outcome::Damaged};
}

// The input through one buffer, with the archive offset of the next byte.
class StreamInput {
public:
    static constexpr qint64 Capacity = 1024 * 1024;

    explicit StreamInput(const ReadSome& read) : m_read(read) {}

    quint64 offset() const noexcept { return m_offset; }

    // The next n bytes (at most Capacity), valid until the next call; a cut archive is damaged.
    const char* take(qint64 n) {
        if (m_end - m_position < n && !fillTo(n))
            damaged();
        const char* data = m_buffer.get() + m_position;
        consume(n);
        return data;
    }
    // Up to max of the next bytes, at least one unless the input has ended; they stay in the
    // input until consumed, and valid until the next call that reads.
    qint64 peek(qint64 max, const char*& data) {
        if (m_position == m_end && !fillTo(1))
            return 0;
        data = m_buffer.get() + m_position;
        return std::min(max, m_end - m_position);
    }
    void consume(qint64 n) {
        m_position += n;
        m_offset += quint64(n);
    }
    bool atEnd() { return m_position == m_end && !fillTo(1); }
    // Reads on to the end of the input.
    void drain() {
        do
            consume(m_end - m_position);
        while (fillTo(1));
    }
    qint64 total() const noexcept { return m_total; }

private:
    // Until n bytes are buffered; false when the input ends first.
    bool fillTo(qint64 n) {
        if (Capacity - m_position < n) {
            std::memmove(m_buffer.get(), m_buffer.get() + m_position, size_t(m_end - m_position));
            m_end -= m_position;
            m_position = 0;
        }
        while (m_end - m_position < n) {
            if (m_ended)
                return false;
            const qint64 got = m_read(m_buffer.get() + m_end, Capacity - m_end);
            if (got < Capacity - m_end)
                m_ended = true;
            if (got <= 0)
                return false;
            m_end += got;
            m_total += got;
        }
        return true;
    }

    const ReadSome& m_read;
    std::unique_ptr<char[]> m_buffer = std::make_unique_for_overwrite<char[]>(Capacity);
    qint64 m_position = 0;
    qint64 m_end = 0;
    bool m_ended = false;
    quint64 m_offset = 0;
    qint64 m_total = 0;
};

// What the data of a local entry turned out to be.
struct LocalEntry {
    quint64 offset = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint32 crc = 0;
    quint16 method = 0;
    qint64 number = 0;
};

bool hasZip64Field(const QByteArray& extra) {
    qsizetype at = 0;
    while (at + zip::ExtraFieldHeaderSize <= extra.size()) {
        if (zip::readLe16(extra.constData() + at) == zip::Zip64ExtraId)
            return true;
        at += zip::ExtraFieldHeaderSize + zip::readLe16(extra.constData() + at + 2);
    }
    return false;
}

class Checker {
public:
    explicit Checker(StreamInput& input) : m_input(input) {
        if (inflateInit2(&m_stream, RawWindowBits) != Z_OK)
            throw platform::Error(platform::errortext::outOfMemory());
    }
    ~Checker() { inflateEnd(&m_stream); }
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    void run(ArchiveCheck& result) {
        for (;;) {
            const quint64 at = m_input.offset();
            const quint32 signature = zip::readLe32(m_input.take(4));
            if (signature == zip::LocalHeaderSignature) {
                readLocalEntry(at, fixedPart(signature, zip::LocalHeaderSize));
            } else if (signature == zip::CentralHeaderSignature ||
                       signature == zip::EndRecordSignature ||
                       signature == zip::Zip64EndRecordSignature) {
                readDirectory(at, signature);
                count(result);
                return;
            } else {
                damaged();
            }
        }
    }

private:
    // A header's fixed part, of size bytes, whose signature was read already.
    QByteArray fixedPart(quint32 signature, int size) {
        QByteArray bytes;
        bytes.reserve(size);
        zip::appendLe32(bytes, signature);
        bytes.append(m_input.take(size - 4), size - 4);
        return bytes;
    }

    void readLocalEntry(quint64 at, const QByteArray& header) {
        LocalEntry local{at};
        local.number = qint64(m_locals.size()) + 1;
        const char* fixed = header.constData();
        const quint16 flags = zip::readLe16(fixed + 6);
        local.method = zip::readLe16(fixed + 8);
        zip::Entry sizes;
        sizes.compressedSize = zip::readLe32(fixed + 18);
        sizes.uncompressedSize = zip::readLe32(fixed + 22);
        const quint16 nameLength = zip::readLe16(fixed + 26);
        const quint16 extraLength = zip::readLe16(fixed + 28);
        m_input.take(nameLength);
        const QByteArray extra(m_input.take(extraLength), extraLength);
        const Damage entryDamage{Outcome::EntryDamaged, local.number};
        if ((flags & zip::FlagEncrypted) != 0 ||
            (local.method != zip::MethodStored && local.method != zip::MethodDeflate))
            throw entryDamage;
        const bool descriptor = (flags & FlagDataDescriptor) != 0;
        if (!descriptor) {
            try {
                zip::applyZip64Extra(sizes, extra, sizes.uncompressedSize == zip::Zip64Marker32,
                                     sizes.compressedSize == zip::Zip64Marker32, false);
            } catch (const platform::Error&) {
                throw entryDamage;
            }
        }
        if (local.method == zip::MethodStored) {
            if (descriptor)
                throw Damage{Outcome::Unchecked, local.number};
            if (sizes.compressedSize != sizes.uncompressedSize)
                throw entryDamage;
            copy(local, sizes.compressedSize);
        } else if (descriptor) {
            inflateStream(local, std::nullopt, std::nullopt);
            readDescriptor(hasZip64Field(extra));
        } else if (sizes.compressedSize == 0) {
            // Some writers store an empty file as Deflate with no data at all.
            if (sizes.uncompressedSize != 0)
                throw entryDamage;
        } else if (qint64(sizes.compressedSize) <= WholeInflateMaxInput &&
                   qint64(sizes.uncompressedSize) <= WholeInflateMaxOutput) {
            inflateWhole(local, sizes.compressedSize, sizes.uncompressedSize);
        } else {
            inflateStream(local, sizes.compressedSize, sizes.uncompressedSize);
        }
        m_locals.push_back(local);
    }

    void copy(LocalEntry& local, quint64 size) {
        readThrough(size, [&](const char* data, qint64 n) {
            local.crc = quint32(libdeflate_crc32(local.crc, data, size_t(n)));
        });
        local.compressedSize = local.size = size;
    }

    void inflateWhole(LocalEntry& local, quint64 compressed, quint64 size) {
        const char* input = m_input.take(qint64(compressed));
        if (!m_whole.inflate(input, qint64(compressed), m_output.get(), qint64(size)))
            throw Damage{Outcome::EntryDamaged, local.number};
        local.crc = quint32(libdeflate_crc32(0, m_output.get(), size_t(size)));
        local.compressedSize = compressed;
        local.size = size;
    }

    // Inflates to the stream's end, within compressed bytes and to size bytes when they are known.
    void inflateStream(LocalEntry& local, std::optional<quint64> compressed,
                       std::optional<quint64> size) {
        const Damage entryDamage{Outcome::EntryDamaged, local.number};
        inflateReset(&m_stream);
        m_stream.avail_in = 0;
        quint64 used = 0;
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (m_stream.avail_in == 0) {
                const quint64 left =
                    compressed ? *compressed - used : quint64(StreamInput::Capacity);
                if (left == 0)
                    throw entryDamage; // the data ends before the Deflate stream does
                const char* data = nullptr;
                const qint64 n =
                    m_input.peek(qint64(std::min<quint64>(left, StreamInput::Capacity)), data);
                if (n == 0)
                    damaged();
                m_stream.next_in = reinterpret_cast<const Bytef*>(data);
                m_stream.avail_in = uInt(n);
            }
            const uInt before = m_stream.avail_in;
            m_stream.next_out = reinterpret_cast<Bytef*>(m_output.get());
            m_stream.avail_out = uInt(InflateOutputSize);
            status = inflate(&m_stream, Z_NO_FLUSH);
            if (status == Z_MEM_ERROR)
                throw platform::Error(platform::errortext::outOfMemory());
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                throw entryDamage;
            m_input.consume(before - m_stream.avail_in);
            used += before - m_stream.avail_in;
            const auto made = qint64(InflateOutputSize - m_stream.avail_out);
            local.crc = quint32(libdeflate_crc32(local.crc, m_output.get(), size_t(made)));
            local.size += quint64(made);
            if (size && local.size > *size)
                throw entryDamage;
        }
        if (size && local.size != *size)
            throw entryDamage;
        // Bytes after the stream's end belong to the entry, as they do for the restore.
        if (compressed)
            skip(*compressed - used);
        local.compressedSize = compressed ? *compressed : used;
    }

    void skip(quint64 size) {
        readThrough(size, [](const char*, qint64) {});
    }

    // Hands the next size bytes to take, piece by piece; a cut archive is damaged.
    template <typename Take> void readThrough(quint64 size, const Take& take) {
        for (quint64 left = size; left > 0;) {
            const char* data = nullptr;
            const qint64 n =
                m_input.peek(qint64(std::min<quint64>(left, StreamInput::Capacity)), data);
            if (n == 0)
                damaged();
            take(data, n);
            m_input.consume(n);
            left -= quint64(n);
        }
    }

    // The CRC-32 and the two sizes after the data, with or without their signature.
    void readDescriptor(bool zip64) {
        const qint64 sizes = zip64 ? 16 : 8;
        if (zip::readLe32(m_input.take(4)) == DataDescriptorSignature)
            m_input.take(4);
        m_input.take(sizes);
    }

    const LocalEntry* localAt(quint64 offset) const {
        const auto found =
            std::lower_bound(m_locals.begin(), m_locals.end(), offset,
                             [](const LocalEntry& local, quint64 at) { return local.offset < at; });
        return found != m_locals.end() && found->offset == offset ? &*found : nullptr;
    }

    // The central records from directoryAt, where the first signature was read, then the end
    // records, which must place the directory there and count its records; nothing may follow.
    void readDirectory(quint64 directoryAt, quint32 signature) {
        quint64 records = 0;
        while (signature == zip::CentralHeaderSignature) {
            readCentralRecord(fixedPart(signature, zip::CentralHeaderSize));
            ++records;
            signature = zip::readLe32(m_input.take(4));
        }
        const quint64 directorySize = m_input.offset() - 4 - directoryAt;
        std::optional<quint64> zip64At;
        quint64 zip64[3] = {}; // count, size, offset
        if (signature == zip::Zip64EndRecordSignature) {
            zip64At = m_input.offset() - 4;
            const QByteArray fixed = fixedPart(signature, zip::Zip64EndRecordSize);
            const char* record = fixed.constData();
            const quint64 recordSize = zip::readLe64(record + 4);
            zip64[0] = zip::readLe64(record + 32);
            zip64[1] = zip::readLe64(record + 40);
            zip64[2] = zip::readLe64(record + 48);
            if (recordSize + 12 < quint64(zip::Zip64EndRecordSize))
                damaged();
            skip(recordSize + 12 - zip::Zip64EndRecordSize);
            const char* locator = m_input.take(zip::Zip64LocatorSize);
            if (zip::readLe32(locator) != zip::Zip64LocatorSignature ||
                zip::readLe64(locator + 8) != *zip64At)
                damaged();
            signature = zip::readLe32(m_input.take(4));
        }
        if (signature != zip::EndRecordSignature)
            damaged();
        const QByteArray fixed = fixedPart(signature, zip::EndRecordSize);
        const char* end = fixed.constData();
        quint64 count = zip::readLe16(end + 10);
        quint64 size = zip::readLe32(end + 12);
        quint64 offset = zip::readLe32(end + 16);
        const quint16 commentLength = zip::readLe16(end + 20);
        if (zip64At) {
            count = zip64[0];
            size = zip64[1];
            offset = zip64[2];
        }
        if (count != records || size != directorySize || offset != directoryAt)
            damaged();
        const QByteArray comment(m_input.take(commentLength), commentLength);
        // The restore finds the end record as the last signature: none may stand in the comment.
        if (comment.contains(QByteArrayView("PK\x05\x06", 4)) || !m_input.atEnd())
            damaged();
    }

    void readCentralRecord(QByteArray record) {
        const char* fixed = record.constData();
        const qint64 variable = qint64(zip::readLe16(fixed + 28)) + zip::readLe16(fixed + 30) +
                                zip::readLe16(fixed + 32);
        record.append(m_input.take(variable), qsizetype(variable));
        zip::Entry entry;
        try {
            qsizetype at = 0;
            entry = zip::readCentralHeader(record, at);
        } catch (const platform::Error&) {
            damaged();
        }
        const LocalEntry* local = localAt(entry.localHeaderOffset);
        if (!local)
            damaged();
        if ((entry.flags & zip::FlagEncrypted) != 0 || entry.method != local->method ||
            entry.compressedSize != local->compressedSize ||
            entry.uncompressedSize != local->size || entry.crc32 != local->crc)
            throw Damage{Outcome::EntryDamaged, local->number};
        m_utf8 = m_utf8 && (entry.flags & zip::FlagUtf8Name) != 0;
        m_names.push_back(std::move(entry.name));
    }

    // The files a restore writes, named as it decodes them.
    void count(ArchiveCheck& result) const {
        for (const QByteArray& bytes : m_names) {
            const QString name = m_utf8 ? QString::fromUtf8(bytes) : fromCodePage437(bytes);
            const std::optional<QString> relative = containedPath(name);
            if (!relative || name.endsWith(u'/') || name.endsWith(u'\\') ||
                !datatree::holds(*relative, false))
                continue;
            ++result.restoredFiles;
            if (datatree::inDataFolder(*relative))
                ++result.dataFolderFiles;
        }
    }

    StreamInput& m_input;
    z_stream m_stream{};
    WholeInflater m_whole;
    std::unique_ptr<char[]> m_output =
        std::make_unique_for_overwrite<char[]>(std::max(InflateOutputSize, WholeInflateMaxOutput));
    std::vector<LocalEntry> m_locals;
    std::vector<QByteArray> m_names;
    bool m_utf8 = true;
};

} // namespace

ArchiveCheck checkArchive(const ReadSome& input) {
    StreamInput stream(input);
    ArchiveCheck result;
    try {
        Checker(stream).run(result);
    } catch (const Damage& damage) {
        result.outcome = damage.outcome;
        result.damagedEntry = damage.entry;
    }
    stream.drain();
    result.size = stream.total();
    return result;
}

} // namespace kestrova::archive
