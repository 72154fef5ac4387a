#include "kestrova/archive/ZipReader.h"

#include "kestrova/archive/CodePage437.h"
#include "kestrova/archive/EntryPath.h"
#include "kestrova/archive/LocalDosTimes.h"
#include "kestrova/archive/ReadAhead.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/NameLookup.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#define ZLIB_CONST // the inflater reads straight from the read-ahead buffer, which it never changes
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

using platform::Error;
using platform::File;
namespace errortext = platform::errortext;

namespace {

// The inflater's input buffer: each refill from the archive takes up to this much compressed data.
constexpr qint64 RefillSize = 64 * 1024;
constexpr qint64 OutputSize = 256 * 1024;
// zlib manual: a negative windowBits reads raw deflate data, without zlib header or trailer.
constexpr int RawWindowBits = -15;
// The high byte of "version made by" names the system that wrote the entry; on host 0 (MS-DOS and
// Windows) the low byte of the external attributes holds the file's attribute bits.
constexpr int DosHost = 0;

[[noreturn]] void readError() {
    throw Error(errortext::zipReadError());
}

// Closes and removes an output file that was not written whole, so no damaged file stays under
// the entry's name.
class PartialFile {
public:
    explicit PartialFile(File& file) : m_file(file) {}
    ~PartialFile() {
        if (m_kept)
            return;
        try {
            m_file.close();
        } catch (const Error&) {
            // The file goes anyway.
        }
        QFile::remove(m_file.path());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    void keep() { m_kept = true; }

private:
    File& m_file;
    bool m_kept = false;
};

QString decodeName(const QByteArray& name, bool utf8) {
    return utf8 ? QString::fromUtf8(name) : fromCodePage437(name);
}

// Reads the entry's local header and returns it with the offset of the entry's data.
TZipHeader readLocalHeader(ReadAhead& archive, quint64 fileSize, const zip::Entry& entry,
                           quint64& dataStart) {
    const char* fixed = archive.at(entry.localHeaderOffset, zip::LocalHeaderSize);
    if (zip::readLe32(fixed) != zip::LocalHeaderSignature)
        throw Error(errortext::zipLocalHeaderInvalid());
    TZipHeader header;
    header.RequiredVersion = zip::readLe16(fixed + 4);
    header.Flag = zip::readLe16(fixed + 6);
    header.CompressionMethod = zip::readLe16(fixed + 8);
    header.ModifiedDateTime = zip::readLe32(fixed + 10);
    header.CRC32 = zip::readLe32(fixed + zip::LocalHeaderCrcOffset);
    header.CompressedSize = zip::readLe32(fixed + 18);
    header.UncompressedSize = zip::readLe32(fixed + 22);
    header.FileNameLength = zip::readLe16(fixed + 26);
    header.ExtraFieldLength = zip::readLe16(fixed + 28);

    const quint64 variableAt = entry.localHeaderOffset + zip::LocalHeaderSize;
    const qint64 variableSize = qint64(header.FileNameLength) + header.ExtraFieldLength;
    const char* variable = archive.at(variableAt, variableSize);
    header.FileName = QByteArray(variable, header.FileNameLength);
    header.ExtraField = QByteArray(variable + header.FileNameLength, header.ExtraFieldLength);

    dataStart = variableAt + quint64(variableSize);
    if (entry.compressedSize > fileSize || dataStart > fileSize - entry.compressedSize)
        readError();
    return header;
}

} // namespace

// The inflater, the buffers and the time conversions of the extraction, made once and used for
// every entry.
struct ZipReader::Workspace {
    ReadAhead archive;
    z_stream stream{};
    std::unique_ptr<char[]> output = std::make_unique_for_overwrite<char[]>(OutputSize);
    LocalDosTimes times;

    Workspace(File& file, quint64 fileSize) : archive(file, fileSize) {
        if (inflateInit2(&stream, RawWindowBits) != Z_OK)
            throw Error(errortext::outOfMemory());
    }
    ~Workspace() { inflateEnd(&stream); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
};

namespace {

class EntryWriter {
public:
    EntryWriter(ReadAhead& archive, const zip::Entry& entry, quint64 dataStart, File& out)
        : m_archive(archive), m_entry(entry), m_at(dataStart), m_remaining(entry.compressedSize),
          m_out(out), m_crc(crc32_z(0, nullptr, 0)) {}

    // Inflates the entry into the output file, calling refilled(bytes written) before each refill
    // of the input buffer.
    template <typename Refilled>
    void inflateAll(ZipReader::Workspace& workspace, const Refilled& refilled) {
        z_stream& z = workspace.stream;
        inflateReset(&z);
        z.avail_in = 0;
        char* const output = workspace.output.get();
        int status = Z_OK;
        // A call that fills the whole output buffer may hold more output back: call again before
        // asking for more input.
        bool needInput = true;
        while (status != Z_STREAM_END) {
            if (z.avail_in == 0 && needInput) {
                if (m_remaining == 0)
                    readError(); // the data ends before the Deflate stream does
                refilled(qint64(m_written));
                const qint64 n = std::min<qint64>(qint64(m_remaining), RefillSize);
                z.next_in = reinterpret_cast<const Bytef*>(take(n));
                z.avail_in = uInt(n);
            }
            z.next_out = reinterpret_cast<Bytef*>(output);
            z.avail_out = uInt(OutputSize);
            status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_MEM_ERROR)
                throw Error(errortext::outOfMemory());
            if (status == Z_BUF_ERROR && z.avail_in == 0) {
                needInput = true; // nothing was held back after all
                continue;
            }
            if (status != Z_OK && status != Z_STREAM_END)
                readError(); // a damaged stream, or one that asks for a dictionary
            put(output, OutputSize - qint64(z.avail_out));
            needInput = z.avail_out != 0;
        }
    }

    void copyAll() {
        while (m_remaining > 0) {
            const qint64 n = std::min<qint64>(qint64(m_remaining), ReadAhead::Capacity);
            put(take(n), n);
        }
    }

    // The bytes written; throws the reader's error when they are not the entry's whole data.
    qint64 finish() const {
        if (m_written != m_entry.uncompressedSize || quint32(m_crc) != m_entry.crc32)
            readError();
        return qint64(m_written);
    }

private:
    // The next n bytes of the entry's data, at most what remains.
    const char* take(qint64 n) {
        const char* data = m_archive.at(m_at, n);
        m_at += quint64(n);
        m_remaining -= quint64(n);
        return data;
    }

    void put(const char* data, qint64 size) {
        // More bytes than the central directory announces: never write past the entry's size.
        if (quint64(size) > m_entry.uncompressedSize - m_written)
            readError();
        m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef*>(data), size_t(size));
        m_out.write(data, size);
        m_written += quint64(size);
    }

    ReadAhead& m_archive;
    const zip::Entry& m_entry;
    quint64 m_at;
    quint64 m_remaining;
    File& m_out;
    uLong m_crc;
    quint64 m_written = 0;
};

} // namespace

bool ZipReader::isZipArchive(const QString& path) {
    try {
        File file(path, File::Mode::Read);
        return zip::hasEndSignature(file);
    } catch (const Error&) {
        return false;
    }
}

ZipReader::ZipReader(const QString& archivePath)
    : m_file(archivePath, File::Mode::Read), m_directory(zip::readCentralDirectory(m_file)),
      m_size(quint64(m_file.size())), m_untouched{SameFile(m_file)} {}

ZipReader::~ZipReader() = default;

void ZipReader::leaveUntouched(const QString& path) {
    m_untouched.emplace_back(path);
}

bool ZipReader::isUntouched(const QString& path) const {
    return std::any_of(m_untouched.begin(), m_untouched.end(),
                       [&](const SameFile& file) { return file.isAt(path); });
}

std::optional<File> ZipReader::openOutput(const QString& path) const {
    std::optional<File> out;
    try {
        out.emplace(path, File::Mode::Rewrite);
    } catch (const Error&) {
        if (isUntouched(path)) // a read-only archive, say: skipped all the same
            return std::nullopt;
        throw;
    }
    // Asked of the open file, so a new file costs no look-up by path.
    const File::Identity identity = out->identity();
    if (std::any_of(m_untouched.begin(), m_untouched.end(),
                    [&](const SameFile& file) { return file.is(identity); }))
        return std::nullopt;
    if (identity.size > 0)
        out->truncate(0);
    return out;
}

int ZipReader::extractAll(const QString& folder, const ProgressHandler& progress,
                          const EntryFilter& accept) {
    const bool utf8 =
        std::all_of(m_directory.entries.begin(), m_directory.entries.end(),
                    [](const zip::Entry& entry) { return (entry.flags & zip::FlagUtf8Name) != 0; });
    platform::NameResolver names(folder);
    Workspace workspace(m_file, m_size);
    QSet<QString> folders; // made or found during this extraction: no need to ask again
    int skipped = 0;
    for (const zip::Entry& entry : m_directory.entries) {
        const QString name = decodeName(entry.name, utf8);
        const std::optional<QString> relative = containedPath(name);
        if (!relative) {
            ++skipped;
            continue;
        }
        const QString path = names.resolve(*relative);
        const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\');
        if ((accept && !accept(*relative, path, isFolder)) || (isFolder && isUntouched(path))) {
            ++skipped;
            continue;
        }
        if (isFolder) {
            platform::createFolder(path);
            names.created(path);
            folders.insert(path);
            continue;
        }
        const QString parent = path.left(path.lastIndexOf(u'/'));
        if (!folders.contains(parent)) {
            platform::createFolder(parent);
            folders.insert(parent);
        }
        if (!extractFile(entry, path, names, workspace, progress))
            ++skipped;
    }
    return skipped;
}

bool ZipReader::extractFile(const zip::Entry& entry, const QString& path,
                            platform::NameResolver& names, Workspace& workspace,
                            const ProgressHandler& progress) {
    quint64 dataStart = 0;
    const TZipHeader header = readLocalHeader(workspace.archive, m_size, entry, dataStart);
    // Checked before the output file replaces anything.
    const bool storedSizesDisagree =
        entry.method == zip::MethodStored && entry.compressedSize != entry.uncompressedSize;
    if ((entry.flags & zip::FlagEncrypted) != 0 || storedSizesDisagree ||
        (entry.method != zip::MethodDeflate && entry.method != zip::MethodStored))
        readError();

    std::optional<File> opened = openOutput(path);
    if (!opened)
        return false;
    File& out = *opened;
    names.created(path);
    PartialFile partial(out);
    EntryWriter writer(workspace.archive, entry, dataStart, out);
    // Some writers store an empty file as Deflate with no data at all: nothing to inflate.
    if (entry.method == zip::MethodDeflate && entry.compressedSize > 0) {
        // An empty entry reports only its end.
        const bool reportRefills = entry.uncompressedSize > 0;
        writer.inflateAll(workspace, [&](qint64 written) {
            if (reportRefills)
                progress(path, header, written);
        });
    } else {
        writer.copyAll();
    }
    progress(path, header, writer.finish());
    // Set through the open file: no path to look up again. Closing changes neither.
    out.setLastWriteTime(workspace.times.moment(entry.dosTime, entry.dosDate));
    if (entry.versionMadeBy >> 8 == DosHost)
        out.setWindowsAttributes(entry.externalAttributes & 0xFF);
    out.close();
    partial.keep();
    return true;
}

} // namespace kestrova::archive
