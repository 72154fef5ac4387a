/*
 * Builds archives field by field, so that a test can give a header a value that contradicts the
 * data. rawZip writes local headers and bodies to one buffer and the matching central records to
 * another, then appends the second to the first and closes with the end records. Bodies come from
 * deflateRaw unless the entry is stored or brings its own bytes.
 */
#include "ZipMakers.h"

#include "TestFiles.h"

#include "kestrova/archive/ZipFormat.h"

#include <stdexcept>
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;
namespace zip = kestrova::archive::zip;

namespace kestrova::testing {

QByteArray deflateRaw(const QByteArray& data, int level) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // With room for deflateBound bytes, a single call with Z_FINISH completes the stream, so no
    // loop is needed. The array is then cut to what was produced.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray noise(qsizetype size, quint32 seed) {
    QByteArray out(size, Qt::Uninitialized);
    quint32 state = seed;
    for (char& c : out) {
        state = state * 1664525u + 1013904223u; // a linear congruential generator
        // Only the top byte is used. The lowest byte would repeat every 256 steps at the latest,
        // and Deflate would shrink the result.
        c = char(state >> 24);
    }
    return out;
}

QByteArray rawZip(const std::vector<RawEntry>& entries) {
    QByteArray out;
    QByteArray directory;
    for (const RawEntry& raw : entries) {
        // The sizes and the CRC in the headers follow two sources: the compressed size is that of
        // this body, the other two come from data. Five bytes of data with a longer stream in
        // stored thus announce 5 bytes and deliver more.
        const QByteArray body =
            raw.stored.value_or(raw.method == 8 ? deflateRaw(raw.data) : raw.data);
        zip::Entry entry;
        entry.versionMadeBy = raw.versionMadeBy;
        entry.flags = raw.flags;
        entry.method = raw.method;
        entry.dosTime = raw.dosTime;
        entry.dosDate = raw.dosDate;
        entry.crc32 = raw.crc.value_or(quint32(
            crc32(0, reinterpret_cast<const Bytef*>(raw.data.constData()), uInt(raw.data.size()))));
        entry.compressedSize = quint64(body.size());
        entry.uncompressedSize = quint64(raw.data.size());
        entry.externalAttributes = raw.externalAttributes;
        // Taken before the local header is appended, so it is where that header starts: 0 for the
        // first entry.
        entry.localHeaderOffset = quint64(out.size());
        entry.name = raw.name;

        // The order and widths are those of the ZIP local header, 30 bytes in all before the name.
        zip::appendLe32(out, raw.localSignature);
        zip::appendLe16(out, zip::VersionDefault);
        zip::appendLe16(out, entry.flags);
        zip::appendLe16(out, entry.method);
        zip::appendLe16(out, entry.dosTime);
        zip::appendLe16(out, entry.dosDate);
        zip::appendLe32(out, entry.crc32);
        zip::appendLe32(out, quint32(entry.compressedSize));
        zip::appendLe32(out, quint32(entry.uncompressedSize));
        zip::appendLe16(out, quint16(entry.name.size()));
        zip::appendLe16(out, 0);
        out += entry.name;
        out += body;

        QByteArray signature;
        zip::appendLe32(signature, raw.centralSignature);
        // centralRecord writes the regular signature, so its first four bytes are exchanged for
        // the chosen one and the rest is kept.
        directory += zip::centralRecord(entry).replace(0, 4, signature);
    }
    // Must be read before the directory is appended, since the end records point to the
    // directory's first byte.
    const quint64 offset = quint64(out.size());
    out += directory;
    out += zip::endRecords(entries.size(), offset, quint64(directory.size()));
    return out;
}

void runPython(const QString& script, const QStringList& arguments) {
    // After -c and the script, Python passes the arguments on from sys.argv[1].
    const ProcessResult result = run(u"python3"_s, QStringList{u"-c"_s, script} + arguments);
    if (result.exitCode != 0)
        throw std::runtime_error("python3 failed: " + result.output.toStdString());
}

} // namespace kestrova::testing
