#include "kestrova/archive/ZipReader.h"

#include "kestrova/archive/CodePage437.h"
#include "kestrova/archive/EntryOutput.h"
#include "kestrova/archive/EntryPath.h"
#include "kestrova/archive/LocalDosTimes.h"
#include "kestrova/archive/ReadAhead.h"
#include "kestrova/archive/WholeInflater.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/NameLookup.h"

#include <QSet>

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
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
// An entry of at most one refill that inflates into one of the writer's buffers is inflated whole:
// its progress events are those of a streamed entry (one refill at 0, then its size), and its
// bytes are inflated straight into the buffer the writer takes.
constexpr qint64 WholeInflateMaxInput = RefillSize;
constexpr qint64 WholeInflateMaxOutput = EntryOutput::BufferSize;
// zlib manual: a negative windowBits reads raw deflate data, without zlib header or trailer.
constexpr int RawWindowBits = -15;
// The high byte of "version made by" names the system that wrote the entry; on host 0 (MS-DOS and
// Windows) the low byte of the external attributes holds the file's attribute bits.
constexpr int DosHost = 0;

[[noreturn]] void readError() {
    throw Error(errortext::zipReadError());
}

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

// The reading, the inflater, the writer of the files and the time conversions of the extraction,
// made once and used for every entry.
struct ZipReader::Workspace {
    ReadAhead archive;
    z_stream stream{};
    WholeInflater whole;
    LocalDosTimes times;
    EntryOutput output;

    Workspace(File& file, quint64 fileSize) : archive(file, fileSize) {
        if (inflateInit2(&stream, RawWindowBits) != Z_OK)
            throw Error(errortext::outOfMemory());
    }
    ~Workspace() { inflateEnd(&stream); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
};

namespace {

// Inflates or copies one entry into the writer's buffers, checking its size and CRC-32 on the way.
class EntryWriter {
public:
    EntryWriter(ReadAhead& archive, const zip::Entry& entry, quint64 dataStart, EntryOutput& out)
        : m_archive(archive), m_entry(entry), m_at(dataStart), m_remaining(entry.compressedSize),
          m_out(out) {}

    // Inflates the whole entry at once; it is at most WholeInflateMaxOutput bytes.
    void inflateWhole(WholeInflater& inflater) {
        const qint64 compressed = qint64(m_remaining);
        const char* const input = take(compressed);
        char* const space = room(); // as large as the entry, a byte at least
        const auto size = qint64(m_entry.uncompressedSize);
        if (!inflater.inflate(input, compressed, space, size))
            readError(); // a damaged stream, or one of another size than announced
        added(space, size);
    }

    // Calls refilled(bytes inflated so far) before each refill of the inflater's input.
    template <typename Refilled> void inflateAll(z_stream& z, const Refilled& refilled) {
        inflateReset(&z);
        z.avail_in = 0;
        int status = Z_OK;
        // A call that fills the whole output buffer may hold more output back: call again before
        // asking for more input.
        bool needInput = true;
        while (status != Z_STREAM_END) {
            if (z.avail_in == 0 && needInput) {
                if (m_remaining == 0)
                    readError(); // the data ends before the Deflate stream does
                refilled(qint64(m_written + quint64(m_filled)));
                const qint64 n = std::min<qint64>(qint64(m_remaining), RefillSize);
                z.next_in = reinterpret_cast<const Bytef*>(take(n));
                z.avail_in = uInt(n);
            }
            char* const space = room();
            const qint64 roomSize = m_capacity - m_filled;
            z.next_out = reinterpret_cast<Bytef*>(space);
            z.avail_out = uInt(roomSize);
            status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_MEM_ERROR)
                throw Error(errortext::outOfMemory());
            if (status == Z_BUF_ERROR && z.avail_in == 0) {
                needInput = true; // nothing was held back after all
                continue;
            }
            if (status != Z_OK && status != Z_STREAM_END)
                readError(); // a damaged stream, or one that asks for a dictionary
            added(space, roomSize - qint64(z.avail_out));
            needInput = z.avail_out != 0;
        }
    }

    void copyAll() {
        while (m_remaining > 0) {
            char* const space = room();
            const qint64 n = std::min<qint64>(qint64(m_remaining), m_capacity - m_filled);
            std::memcpy(space, take(n), size_t(n));
            added(space, n);
        }
    }

    // Hands the last bytes to the writer and returns how many the entry had; throws the reader's
    // error when they are not the entry's whole data.
    qint64 finish() {
        if (m_written + quint64(m_filled) != m_entry.uncompressedSize || m_crc != m_entry.crc32)
            readError();
        if (m_filled > 0)
            m_out.write(std::move(m_buffer), m_filled);
        return qint64(m_entry.uncompressedSize);
    }

private:
    // The next n bytes of the entry's data, at most what remains.
    const char* take(qint64 n) {
        const char* data = m_archive.at(m_at, n);
        m_at += quint64(n);
        m_remaining -= quint64(n);
        return data;
    }

    // Where the next bytes go: the rest of the current buffer, or a fresh one as large as what the
    // entry has left (a byte at least, so a surplus shows).
    char* room() {
        if (!m_buffer) {
            const quint64 left = m_entry.uncompressedSize - m_written;
            m_capacity = qint64(std::clamp<quint64>(left, 1, EntryOutput::BufferSize));
            m_buffer = m_out.buffer(m_capacity);
        }
        return m_buffer.get() + m_filled;
    }

    void added(const char* data, qint64 size) {
        // More bytes than the central directory announces: never write past the entry's size.
        if (quint64(size) > m_entry.uncompressedSize - m_written - quint64(m_filled))
            readError();
        m_crc = libdeflate_crc32(m_crc, data, size_t(size));
        m_filled += size;
        if (m_filled == m_capacity) {
            m_out.write(std::move(m_buffer), m_filled);
            m_written += quint64(m_filled);
            m_filled = 0;
        }
    }

    ReadAhead& m_archive;
    const zip::Entry& m_entry;
    quint64 m_at;
    quint64 m_remaining;
    EntryOutput& m_out;
    quint32 m_crc = 0;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_capacity = 0;
    qint64 m_filled = 0;   // bytes in m_buffer
    quint64 m_written = 0; // bytes handed to the writer before them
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

namespace {

// Why containedPath refused a name.
QString refusalOf(const QString& name) {
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    const bool misread = std::any_of(parts.begin(), parts.end(), [](const QString& part) {
        return part != u"."_s && part != u".."_s && windowsReadsAsSomethingElse(part);
    });
    return misread ? skipreason::readAsSomethingElse() : skipreason::outsideTheFolder();
}

} // namespace

// Whether the path below the folder meets a symbolic link or a junction on its way, the item
// itself included: only what exists is asked, and each folder found to be none once.
bool ZipReader::Links::onTheWay(const QString& folder, const QString& path,
                                const platform::NameResolver& names) {
    for (qsizetype at = path.indexOf(u'/', folder.size() + 1); at >= 0;
         at = path.indexOf(u'/', at + 1)) {
        const QString step = path.left(at);
        if (plainFolders.contains(step))
            continue;
        if (!names.exists(step))
            return false; // nothing below it exists either
        if (platform::isLinkOrJunction(step))
            return true;
        plainFolders.insert(step);
    }
    return names.exists(path) && platform::isLinkOrJunction(path);
}

bool ZipReader::namesAreUtf8() const {
    return std::all_of(
        m_directory.entries.begin(), m_directory.entries.end(),
        [](const zip::Entry& entry) { return (entry.flags & zip::FlagUtf8Name) != 0; });
}

std::vector<ZipReader::PlannedFile> ZipReader::plannedFiles(const QString& folder,
                                                            const EntryFilter& accept) const {
    const bool utf8 = namesAreUtf8();
    platform::NameResolver names(folder);
    std::vector<PlannedFile> planned;
    for (const zip::Entry& entry : m_directory.entries) {
        const QString name = decodeName(entry.name, utf8);
        const std::optional<QString> relative = containedPath(name);
        if (!relative || name.endsWith(u'/') || name.endsWith(u'\\'))
            continue;
        const QString path = names.resolve(*relative);
        if (!accept || accept(*relative, path, false))
            planned.push_back({path, entry.uncompressedSize});
    }
    return planned;
}

std::vector<SkippedEntry> ZipReader::extractAll(const QString& folder,
                                                const ProgressHandler& progress,
                                                const EntryFilter& accept) {
    const bool utf8 = namesAreUtf8();
    platform::NameResolver names(folder);
    Workspace workspace(m_file, m_size);
    QSet<QString> folders; // made or found during this extraction: no need to ask again
    QSet<QString> written; // files of this extraction, by resolved path
    Links links;
    std::vector<SkippedEntry> skipped;
    const auto skip = [&](const QString& name, const QString& reason) {
        skipped.push_back({name, reason});
    };
    for (const zip::Entry& entry : m_directory.entries) {
        const QString name = decodeName(entry.name, utf8);
        const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\');
        const std::optional<QString> relative = containedPath(name);
        if (!relative) {
            skip(name, refusalOf(name));
            continue;
        }
        const QString path = names.resolve(*relative);
        if (accept && !accept(*relative, path, isFolder)) {
            skip(*relative, skipreason::outsideTheDataTree());
            continue;
        }
        // Never written through: the backup does not follow links, so what lies behind one is in
        // no safety copy.
        if (links.onTheWay(folder, path, names)) {
            skip(*relative, skipreason::throughALink());
            continue;
        }
        if (isFolder && isUntouched(path)) {
            skip(*relative, skipreason::theArchiveItself());
            continue;
        }
        if (isFolder) {
            workspace.output.makeFolder(path);
            names.created(path);
            folders.insert(path);
            continue;
        }
        // Names that differ only in letter case resolve to one file: the first entry keeps it.
        if (written.contains(path)) {
            skip(*relative, skipreason::sameNameInOtherLetters());
            continue;
        }
        // A name that was not there cannot lead to a file that is: no look-up for a new file.
        if (names.exists(path) && isUntouched(path)) {
            skip(*relative, skipreason::theArchiveItself());
            continue;
        }
        const QString parent = path.left(path.lastIndexOf(u'/'));
        const bool newFolder = !folders.contains(parent);
        if (newFolder)
            folders.insert(parent);
        extractFile(entry, path, newFolder, workspace, progress);
        names.created(path);
        written.insert(path);
    }
    for (SkippedEntry& failed : workspace.output.finish()) {
        failed.name = failed.name.mid(folder.size() + 1);
        skipped.push_back(std::move(failed));
    }
    return skipped;
}

void ZipReader::extractFile(const zip::Entry& entry, const QString& path, bool newFolder,
                            Workspace& workspace, const ProgressHandler& progress) {
    quint64 dataStart = 0;
    const TZipHeader header = readLocalHeader(workspace.archive, m_size, entry, dataStart);
    // Checked before the output file replaces anything.
    const bool storedSizesDisagree =
        entry.method == zip::MethodStored && entry.compressedSize != entry.uncompressedSize;
    if ((entry.flags & zip::FlagEncrypted) != 0 || storedSizesDisagree ||
        (entry.method != zip::MethodDeflate && entry.method != zip::MethodStored))
        readError();

    workspace.output.open(path, newFolder);
    EntryWriter writer(workspace.archive, entry, dataStart, workspace.output);
    // An empty entry reports only its end.
    const bool reportRefills = entry.uncompressedSize > 0;
    // Some writers store an empty file as Deflate with no data at all: nothing to inflate.
    const bool inflates = entry.method == zip::MethodDeflate && entry.compressedSize > 0;
    if (inflates && qint64(entry.compressedSize) <= WholeInflateMaxInput &&
        qint64(entry.uncompressedSize) <= WholeInflateMaxOutput) {
        if (reportRefills)
            progress(path, header, 0);
        writer.inflateWhole(workspace.whole);
    } else if (inflates) {
        writer.inflateAll(workspace.stream, [&](qint64 written) {
            if (reportRefills)
                progress(path, header, written);
        });
    } else {
        writer.copyAll();
    }
    progress(path, header, writer.finish());
    std::optional<quint32> attributes;
    if (entry.versionMadeBy >> 8 == DosHost)
        attributes = entry.externalAttributes & 0xFF;
    workspace.output.close(workspace.times.moment(entry.dosTime, entry.dosDate), attributes);
}

} // namespace kestrova::archive
