#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <QtGlobal>
#include <vector>

namespace kestrova::platform {
class File;
}

// The ZIP layout of PKWARE's APPNOTE: signatures, little-endian fields, MS-DOS times and the
// central directory, with the ZIP64 records for what passes 32 bits.
namespace kestrova::archive::zip {

inline constexpr quint32 LocalHeaderSignature = 0x04034b50;
inline constexpr quint32 CentralHeaderSignature = 0x02014b50;
inline constexpr quint32 EndRecordSignature = 0x06054b50;
inline constexpr quint32 Zip64EndRecordSignature = 0x06064b50;
inline constexpr quint32 Zip64LocatorSignature = 0x07064b50;

inline constexpr int LocalHeaderSize = 30;
inline constexpr int CentralHeaderSize = 46;
inline constexpr int EndRecordSize = 22;
inline constexpr int Zip64EndRecordSize = 56;
inline constexpr int Zip64LocatorSize = 20;
inline constexpr quint16 Zip64ExtraId = 0x0001;
// Every extra field starts with its id and the length of what follows.
inline constexpr int ExtraFieldHeaderSize = 4;

// Patched in a local header once its data are written: the CRC-32 at this offset, the compressed
// and the uncompressed size right after it; with ZIP64, the two sizes of the extra field instead.
inline constexpr int LocalHeaderCrcOffset = 14;
// The local header's ZIP64 extra field: the uncompressed, then the compressed size, 8 bytes each.
inline constexpr quint16 Zip64LocalValuesSize = 16;
inline constexpr quint16 Zip64LocalExtraSize = ExtraFieldHeaderSize + Zip64LocalValuesSize;

inline constexpr quint16 FlagUtf8Name = 0x0800;
inline constexpr quint16 FlagEncrypted = 0x0001;
inline constexpr quint16 MethodStored = 0;
inline constexpr quint16 MethodDeflate = 8;
inline constexpr quint16 VersionDefault = 20;
inline constexpr quint16 VersionZip64 = 45;

// A 32-bit field holds this value when the real one is in the ZIP64 extra field.
inline constexpr quint32 Zip64Marker32 = 0xFFFFFFFF;
inline constexpr quint16 Zip64Marker16 = 0xFFFF;

// One central directory record, with the ZIP64 values already folded in.
struct Entry {
    quint16 versionMadeBy = VersionDefault;
    quint16 versionNeeded = VersionDefault;
    quint16 flags = FlagUtf8Name;
    quint16 method = MethodDeflate;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    quint32 crc32 = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    quint16 internalAttributes = 0;
    quint32 externalAttributes = 0;
    quint64 localHeaderOffset = 0;
    QByteArray name;
};

struct CentralDirectory {
    std::vector<Entry> entries;
    quint64 offset = 0; // where the first central record starts
    quint64 size = 0;
};

// Position of the end-of-central-directory record: the last signature within the final 65,535
// bytes plus the record itself, with a whole record after it; -1 when there is none.
qint64 findEndRecord(platform::File& file);
// The quick test whether a file is a ZIP archive: the four bytes of the end-record signature lie
// within its last 65,535 bytes. Nothing else of the record is checked.
bool hasEndSignature(platform::File& file);

// Reads the central directory. Throws Error with the reader's texts when the structure is
// damaged.
CentralDirectory readCentralDirectory(platform::File& file);
// The central record at position at of data (the directory's bytes, or one record whole); at
// moves past it. Throws Error with the reader's texts when it is damaged.
Entry readCentralHeader(const QByteArray& data, qsizetype& at);
// Folds the ZIP64 record of the extra field extra into the entry: each 64-bit value stands there,
// in this order, only when its 32-bit field holds the marker. A local header's field holds the
// two sizes the same way. Throws Error when a marked value is missing. Nothing else of the extra
// field, nor the entry's comment, is kept: a reader holds thousands of entries.
void applyZip64Extra(Entry& entry, QByteArrayView extra, bool sizeMarked, bool compressedMarked,
                     bool offsetMarked);

// The central record of an entry as this program writes it: the ZIP64 extra field only for the
// values that do not fit in 32 bits.
QByteArray centralRecord(const Entry& entry);
// The end of the archive after the central directory: the ZIP64 end record and locator when the
// count, size or offset need them, then the classic end record.
QByteArray endRecords(quint64 entryCount, quint64 directoryOffset, quint64 directorySize);

// MS-DOS date and time of a local time; years before 1980 become 1 January 1980.
void toDosTime(const QDateTime& local, quint16& dosTime, quint16& dosDate);
// The local time of an MS-DOS date and time; invalid when the fields form no valid moment.
QDateTime fromDosTime(quint16 dosTime, quint16 dosDate);
// The date and the wall-clock time that an MS-DOS date and time name; false when they name none.
bool fromDosFields(quint16 dosTime, quint16 dosDate, QDate& date, QTime& time);

inline quint16 readLe16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | (u[1] << 8));
}
inline quint32 readLe32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}
inline quint64 readLe64(const char* p) {
    return readLe32(p) | (quint64(readLe32(p + 4)) << 32);
}

inline void appendLe16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
inline void appendLe32(QByteArray& out, quint32 v) {
    appendLe16(out, quint16(v & 0xFFFF));
    appendLe16(out, quint16(v >> 16));
}
inline void appendLe64(QByteArray& out, quint64 v) {
    appendLe32(out, quint32(v & 0xFFFFFFFF));
    appendLe32(out, quint32(v >> 32));
}

} // namespace kestrova::archive::zip
