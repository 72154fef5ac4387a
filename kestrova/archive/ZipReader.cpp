#include "kestrova/archive/ZipReader.h"

#include "kestrova/archive/CodePage437.h"
#include "kestrova/archive/EntryOutput.h"
#include "kestrova/archive/EntryPath.h"
#include "kestrova/archive/LocalDosTimes.h"
#include "kestrova/archive/ReadAhead.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/NameLookup.h"
#include "kestrova/platform/PathParts.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

using platform::Error;
using platform::File;
namespace errortext = platform::errortext;

namespace {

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

// The reading, the writers of the files and the time conversions of the extraction, made once and
// used for every entry.
struct ZipReader::Workspace {
    ReadAhead archive;
    LocalDosTimes times;
    EntryOutput output;

    Workspace(File& file, quint64 fileSize) : archive(file, fileSize) {}
};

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

void ZipReader::releaseDirectory() {
    m_directory = {};
    m_directoryReleased = true;
}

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
    const platform::PathParts parts = platform::pathParts(name);
    const bool misread = std::any_of(parts.begin(), parts.end(), [](QStringView part) {
        return part != u"." && part != u".." && windowsReadsAsSomethingElse(part);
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
        const QStringView step = QStringView(path).first(at);
        if (plainFolders.contains(platform::TextKey::viewed(step)))
            continue;
        if (!names.exists(step))
            return false; // nothing below it exists either
        const QString found = step.toString();
        if (platform::isLinkOrJunction(found))
            return true;
        plainFolders.insert(platform::TextKey::kept(found));
    }
    return names.exists(path) && platform::isLinkOrJunction(path);
}

bool ZipReader::namesAreUtf8() const {
    return std::all_of(
        m_directory.entries.begin(), m_directory.entries.end(),
        [](const zip::Entry& entry) { return (entry.flags & zip::FlagUtf8Name) != 0; });
}

void ZipReader::forEachPlannedFile(const QString& folder, const EntryFilter& accept,
                                   const std::function<void(const PlannedFile&)>& visit) const {
    const bool utf8 = namesAreUtf8();
    platform::NameResolver names(folder);
    for (const zip::Entry& entry : m_directory.entries) {
        const QString name = decodeName(entry.name, utf8);
        const std::optional<QString> relative = containedPath(name);
        if (!relative || name.endsWith(u'/') || name.endsWith(u'\\'))
            continue;
        const QString path = names.resolve(*relative);
        if (!accept || accept(*relative, path, false))
            visit({path, entry.uncompressedSize});
    }
}

std::vector<SkippedEntry> ZipReader::extractAll(const QString& folder,
                                                const ProgressHandler& progress,
                                                const EntryFilter& accept) {
    if (std::exchange(m_directoryReleased, false))
        m_directory = zip::readCentralDirectory(m_file);
    const bool utf8 = namesAreUtf8();
    platform::NameResolver names(folder);
    // Put in place once the writers are done, whether or not the extraction is.
    StagedFolders staged(folder);
    Workspace workspace(m_file, m_size);
    // Made or found during this extraction: no need to ask again.
    QSet<platform::TextKey> folders;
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
            platform::createFolder(staged.placeOf(path, true, names).path);
            names.created(path);
            folders.insert(platform::TextKey::kept(path));
            continue;
        }
        // Names that differ only in letter case resolve to one file: the first entry keeps it.
        if (names.createdFile(path)) {
            skip(*relative, skipreason::sameNameInOtherLetters());
            continue;
        }
        // A name that was not there cannot lead to a file that is: no look-up for a new file.
        if (names.exists(path) && isUntouched(path)) {
            skip(*relative, skipreason::theArchiveItself());
            continue;
        }
        const QStringView parent = QStringView(path).first(path.lastIndexOf(u'/'));
        const bool newFolder = !folders.contains(platform::TextKey::viewed(parent));
        if (newFolder)
            folders.insert(platform::TextKey::kept(parent.toString()));
        extractFile(entry, path, staged.placeOf(path, false, names), newFolder, workspace,
                    progress);
        names.created(path, platform::NameResolver::Made::File);
    }
    for (SkippedEntry& failed : workspace.output.finish()) {
        failed.name = staged.pathOf(failed.name).mid(folder.size() + 1);
        skipped.push_back(std::move(failed));
    }
    for (SkippedEntry& lost : staged.putInPlace()) {
        lost.name = lost.name.mid(folder.size() + 1);
        skipped.push_back(std::move(lost));
    }
    return skipped;
}

void ZipReader::extractFile(const zip::Entry& entry, const QString& path,
                            const StagedFolders::Place& place, bool newFolder, Workspace& workspace,
                            const ProgressHandler& progress) {
    quint64 dataStart = 0;
    const TZipHeader header = readLocalHeader(workspace.archive, m_size, entry, dataStart);
    // Checked before the output file replaces anything.
    const bool storedSizesDisagree =
        entry.method == zip::MethodStored && entry.compressedSize != entry.uncompressedSize;
    if ((entry.flags & zip::FlagEncrypted) != 0 || storedSizesDisagree ||
        (entry.method != zip::MethodDeflate && entry.method != zip::MethodStored))
        readError();

    const EntryShape shape{.deflated = entry.method == zip::MethodDeflate,
                           .compressedSize = entry.compressedSize,
                           .size = entry.uncompressedSize,
                           .crc = entry.crc32};
    if (newFolder)
        platform::createFolder(place.path.left(place.path.lastIndexOf(u'/')));
    workspace.output.open(place.path, shape, place.staged);
    // The writers inflate and check the data; a deflated entry reports each piece handed over (the
    // first at 0) by the share of its data handed so far, then its size.
    const bool reportPieces = shape.deflated && entry.uncompressedSize > 0;
    for (quint64 handed = 0; handed < entry.compressedSize;) {
        if (reportPieces)
            progress(path, header,
                     qint64(double(entry.uncompressedSize) * double(handed) /
                            double(entry.compressedSize)));
        const qint64 n =
            qint64(std::min<quint64>(entry.compressedSize - handed, EntryOutput::BufferSize));
        std::unique_ptr<char[]> piece = workspace.output.buffer(n);
        std::memcpy(piece.get(), workspace.archive.at(dataStart + handed, n), std::size_t(n));
        workspace.output.write(std::move(piece), n);
        handed += quint64(n);
    }
    progress(path, header, qint64(entry.uncompressedSize));
    std::optional<quint32> attributes;
    if (entry.versionMadeBy >> 8 == DosHost)
        attributes = entry.externalAttributes & 0xFF;
    workspace.output.close(workspace.times.moment(entry.dosTime, entry.dosDate), attributes);
}

} // namespace kestrova::archive
