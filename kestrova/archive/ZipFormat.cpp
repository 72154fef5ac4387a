/*
 * Reads a ZIP file's central directory from its end, and builds the bytes of such a directory for
 * writing. Reading finds the end record, lets a ZIP64 record replace its values, loads the
 * directory as one block and parses the headers in turn, moving one shared position along. Writing
 * goes the other way: one central record per entry, then the end records straight after them. Both
 * sides rely on the same marker rule: a 32-bit field holding the marker has its real value in the
 * ZIP64 data. What cannot be read throws an Error.
 */
#include "kestrova/archive/ZipFormat.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"

#include <algorithm>
#include <limits>

namespace kestrova::archive::zip {

using platform::Error;
namespace errortext = platform::errortext;

namespace {

// The end record may be followed by a comment of up to 65,535 bytes.
constexpr qint64 MaxCommentSize = 65535;

[[noreturn]] void readError() {
    throw Error(errortext::zipReadError());
}

// The offset and size come from the file and may be any 64-bit values, so the test subtracts and
// never adds, which could wrap. With a file of 100 bytes, a size of 30 and an offset of 80, 80 >
// 70 refuses the block. The int limit bounds the allocation, so a central directory of 2 GiB or
// more is refused too.
QByteArray readBlock(platform::File& file, quint64 offset, quint64 size) {
    const quint64 fileSize = quint64(file.size());
    if (size > fileSize || offset > fileSize - size ||
        size > quint64(std::numeric_limits<int>::max()))
        readError();
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (file.readAt(qint64(offset), data.data(), qint64(size)) != qint64(size))
        readError();
    return data;
}

// Position of the last end-record signature within the final span bytes of the file with at least
// room bytes from its start to the end of the file, searched from the end; -1 when there is none.
qint64 findLastEndSignature(platform::File& file, qint64 span, qint64 room) {
    const qint64 size = file.size();
    if (size < room)
        return -1;
    const qint64 start = std::max<qint64>(0, size - span);
    QByteArray tail(qsizetype(size - start), Qt::Uninitialized);
    if (file.readAt(start, tail.data(), tail.size()) != tail.size())
        return -1;
    // Starts at the last place that leaves room bytes before the end of the file. With a room of
    // 22, a file of 98 bytes is first tested at 76, where the end record stands when no comment
    // follows it.
    for (qsizetype i = tail.size() - room; i >= 0; --i) {
        if (readLe32(tail.constData() + i) == EndRecordSignature)
            return start + i;
    }
    return -1;
}

// Where the central directory lies and how many records it holds: from the end record, or from
// the ZIP64 end record when a locator stands before it.
struct DirectoryPlace {
    quint64 count = 0;
    quint64 size = 0;
    quint64 offset = 0;
};

DirectoryPlace readDirectoryPlace(platform::File& file) {
    const qint64 endAt = findEndRecord(file);
    if (endAt < 0)
        readError();
    const QByteArray end = readBlock(file, quint64(endAt), EndRecordSize);
    DirectoryPlace place{readLe16(end.constData() + 10), readLe32(end.constData() + 12),
                         readLe32(end.constData() + 16)};
    // An end record this close to the start has no space for a locator before it, so its own
    // values stand.
    if (endAt < Zip64LocatorSize)
        return place;
    const QByteArray locator = readBlock(file, quint64(endAt - Zip64LocatorSize), Zip64LocatorSize);
    if (readLe32(locator.constData()) != Zip64LocatorSignature)
        return place;
    const quint64 recordAt = readLe64(locator.constData() + 8);
    const QByteArray record = readBlock(file, recordAt, Zip64EndRecordSize);
    // Once a locator is there, a wrong record behind it is an error, with no return to the end
    // record's values, which may be mere markers.
    if (readLe32(record.constData()) != Zip64EndRecordSignature)
        readError();
    return {readLe64(record.constData() + 32), readLe64(record.constData() + 40),
            readLe64(record.constData() + 48)};
}

} // namespace

// The ZIP64 field holds only the values whose 32-bit field was marked, always in the order
// uncompressed size, compressed size, offset. When just the offset is marked, it is therefore the
// first 8 bytes of the field. The flags must come from the header's raw fields, as a wrong one
// shifts each value after it.
void applyZip64Extra(Entry& entry, QByteArrayView extra, bool sizeMarked, bool compressedMarked,
                     bool offsetMarked) {
    qsizetype at = 0;
    while (at + ExtraFieldHeaderSize <= extra.size()) {
        const quint16 id = readLe16(extra.constData() + at);
        const quint16 length = readLe16(extra.constData() + at + 2);
        const qsizetype end = at + ExtraFieldHeaderSize + length;
        if (end > extra.size())
            return;
        if (id == Zip64ExtraId) {
            qsizetype field = at + ExtraFieldHeaderSize;
            auto take = [&](quint64& value) {
                // Bounded by this field's end, not by the whole extra data, so a short field fails
                // instead of taking bytes of the next one.
                if (field + 8 > end)
                    readError();
                value = readLe64(extra.constData() + field);
                field += 8;
            };
            if (sizeMarked)
                take(entry.uncompressedSize);
            if (compressedMarked)
                take(entry.compressedSize);
            if (offsetMarked)
                take(entry.localHeaderOffset);
            return;
        }
        at = end;
    }
    if (sizeMarked || compressedMarked || offsetMarked)
        readError();
}

// Moves at past the record only once it is read whole, ready for the next call. The fixed part is
// checked before its fields are read, and the full length before the name and the extra data are.
// The name stays as raw bytes, not decoded here.
Entry readCentralHeader(const QByteArray& data, qsizetype& at) {
    if (at + CentralHeaderSize > data.size())
        readError();
    const char* p = data.constData() + at;
    if (readLe32(p) != CentralHeaderSignature)
        throw Error(errortext::zipCentralHeaderInvalid());
    Entry entry;
    entry.versionMadeBy = readLe16(p + 4);
    entry.versionNeeded = readLe16(p + 6);
    entry.flags = readLe16(p + 8);
    entry.method = readLe16(p + 10);
    entry.dosTime = readLe16(p + 12);
    entry.dosDate = readLe16(p + 14);
    entry.crc32 = readLe32(p + 16);
    const quint32 compressed = readLe32(p + 20);
    const quint32 uncompressed = readLe32(p + 24);
    const quint16 nameLength = readLe16(p + 28);
    const quint16 extraLength = readLe16(p + 30);
    const quint16 commentLength = readLe16(p + 32);
    entry.internalAttributes = readLe16(p + 36);
    entry.externalAttributes = readLe32(p + 38);
    const quint32 offset = readLe32(p + 42);
    const qsizetype recordSize = CentralHeaderSize + nameLength + extraLength + commentLength;
    if (at + recordSize > data.size())
        readError();
    entry.name = data.mid(at + CentralHeaderSize, nameLength);
    entry.compressedSize = compressed;
    entry.uncompressedSize = uncompressed;
    entry.localHeaderOffset = offset;
    applyZip64Extra(
        entry, QByteArrayView(data).sliced(at + CentralHeaderSize + nameLength, extraLength),
        uncompressed == Zip64Marker32, compressed == Zip64Marker32, offset == Zip64Marker32);
    at += recordSize;
    return entry;
}

qint64 findEndRecord(platform::File& file) {
    return findLastEndSignature(file, MaxCommentSize + EndRecordSize, EndRecordSize);
}

// Asks for the signature's 4 bytes alone, so it also finds an end record that is cut short, where
// findEndRecord gives -1.
bool hasEndSignature(platform::File& file) {
    return findLastEndSignature(file, MaxCommentSize, 4) >= 0;
}

CentralDirectory readCentralDirectory(platform::File& file) {
    const DirectoryPlace place = readDirectoryPlace(file);
    CentralDirectory directory;
    directory.offset = place.offset;
    directory.size = place.size;
    const QByteArray data = readBlock(file, place.offset, place.size);
    // Every record takes at least its fixed part, so a count beyond that is a lie.
    directory.entries.reserve(
        size_t(std::min<quint64>(place.count, quint64(data.size()) / CentralHeaderSize)));
    qsizetype at = 0;
    // A count larger than the data holds runs into readCentralHeader's length check and throws;
    // bytes after the last counted record are ignored.
    for (quint64 i = 0; i < place.count; ++i)
        directory.entries.push_back(readCentralHeader(data, at));
    return directory;
}

// The comparisons include the marker itself: a size exactly equal to it would be read back as a
// marker, so it must go into the extra field. The values are appended in the order applyZip64Extra
// takes them. An entry of 5 GiB, stored, at offset 100 gets both sizes there, 16 bytes behind a
// 4-byte field header, and keeps its offset in the 32-bit field. The name must fit the 16-bit
// length, 65,535 bytes.
QByteArray centralRecord(const Entry& entry) {
    const bool bigSize = entry.uncompressedSize >= Zip64Marker32;
    const bool bigCompressed = entry.compressedSize >= Zip64Marker32;
    const bool bigOffset = entry.localHeaderOffset >= Zip64Marker32;
    QByteArray extra;
    if (bigSize || bigCompressed || bigOffset) {
        QByteArray values;
        if (bigSize)
            appendLe64(values, entry.uncompressedSize);
        if (bigCompressed)
            appendLe64(values, entry.compressedSize);
        if (bigOffset)
            appendLe64(values, entry.localHeaderOffset);
        appendLe16(extra, Zip64ExtraId);
        appendLe16(extra, quint16(values.size()));
        extra += values;
    }
    // An entry that already needs the ZIP64 version keeps it, even when its values all fit in 32
    // bits.
    const bool zip64 = !extra.isEmpty() || entry.versionNeeded >= VersionZip64;
    QByteArray out;
    out.reserve(CentralHeaderSize + entry.name.size() + extra.size());
    appendLe32(out, CentralHeaderSignature);
    appendLe16(out, zip64 ? VersionZip64 : entry.versionMadeBy);
    appendLe16(out, zip64 ? VersionZip64 : entry.versionNeeded);
    appendLe16(out, entry.flags);
    appendLe16(out, entry.method);
    appendLe16(out, entry.dosTime);
    appendLe16(out, entry.dosDate);
    appendLe32(out, entry.crc32);
    appendLe32(out, bigCompressed ? Zip64Marker32 : quint32(entry.compressedSize));
    appendLe32(out, bigSize ? Zip64Marker32 : quint32(entry.uncompressedSize));
    appendLe16(out, quint16(entry.name.size()));
    appendLe16(out, quint16(extra.size()));
    appendLe16(out, 0); // comment length
    appendLe16(out, 0); // disk number start
    appendLe16(out, entry.internalAttributes);
    appendLe32(out, entry.externalAttributes);
    appendLe32(out, bigOffset ? Zip64Marker32 : quint32(entry.localHeaderOffset));
    out += entry.name;
    out += extra;
    return out;
}

// The result must be written directly after the central directory, since the ZIP64 record's place
// is computed as the directory's end: offset 1000 and size 200 put it at 1200. The locator comes
// right before the end record, where readDirectoryPlace looks for it.
QByteArray endRecords(quint64 entryCount, quint64 directoryOffset, quint64 directorySize) {
    const bool zip64 = entryCount >= Zip64Marker16 || directoryOffset >= Zip64Marker32 ||
                       directorySize >= Zip64Marker32;
    QByteArray out;
    if (zip64) {
        const quint64 recordAt = directoryOffset + directorySize;
        appendLe32(out, Zip64EndRecordSignature);
        // The size leaves out the signature's 4 bytes and its own 8.
        appendLe64(out, Zip64EndRecordSize - 12); // size of the rest of the record
        appendLe16(out, VersionZip64);
        appendLe16(out, VersionZip64);
        appendLe32(out, 0); // this disk
        appendLe32(out, 0); // disk of the central directory
        appendLe64(out, entryCount);
        appendLe64(out, entryCount);
        appendLe64(out, directorySize);
        appendLe64(out, directoryOffset);
        appendLe32(out, Zip64LocatorSignature);
        appendLe32(out, 0);
        appendLe64(out, recordAt);
        appendLe32(out, 1); // total number of disks
    }
    appendLe32(out, EndRecordSignature);
    appendLe16(out, 0);
    appendLe16(out, 0);
    // One value too large for its field turns all of them into markers, so a reader takes the
    // whole set from the ZIP64 record.
    const quint16 count16 = zip64 ? Zip64Marker16 : quint16(entryCount);
    appendLe16(out, count16);
    appendLe16(out, count16);
    appendLe32(out, zip64 ? Zip64Marker32 : quint32(directorySize));
    appendLe32(out, zip64 ? Zip64Marker32 : quint32(directoryOffset));
    appendLe16(out, 0); // comment length
    return out;
}

// Seconds are kept in steps of two, so an odd one is rounded down. 2024-03-15 13:45:31 gives the
// date 44 * 512 + 3 * 32 + 15 = 22639 and the time 13 * 2048 + 45 * 32 + 15 = 28079, which reads
// back as 13:45:30.
void toDosTime(const QDateTime& local, quint16& dosTime, quint16& dosDate) {
    const QDate date = local.date();
    const QTime time = local.time();
    if (!local.isValid() || date.year() < 1980) {
        dosTime = 0;
        // 1 January 1980, the earliest date the format has; all zeros would be month 0 and day 0,
        // which fromDosFields refuses.
        dosDate = quint16((1 << 5) | 1);
        return;
    }
    // The year has 7 bits, 1980 + 127 at most; 2108 would lose its top bit and read back as 1980.
    const int year = std::min(date.year(), 2107);
    dosDate = quint16(((year - 1980) << 9) | (date.month() << 5) | date.day());
    dosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
}

// The bit fields can hold values no calendar or clock has, such as month 15 or second 62, hence
// the checks. On false, date may already be overwritten, while time is left as it was.
bool fromDosFields(quint16 dosTime, quint16 dosDate, QDate& date, QTime& time) {
    date = QDate(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0F, dosDate & 0x1F);
    const int hour = dosTime >> 11;
    const int minute = (dosTime >> 5) & 0x3F;
    const int second = (dosTime & 0x1F) * 2;
    if (!date.isValid() || !QTime::isValid(hour, minute, second))
        return false;
    time = QTime(hour, minute, second);
    return true;
}

QDateTime fromDosTime(quint16 dosTime, quint16 dosDate) {
    QDate date;
    QTime time;
    if (!fromDosFields(dosTime, dosDate, date, time))
        return {};
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace kestrova::archive::zip
