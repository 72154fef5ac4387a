#include "kestrova/archive/ArchiveRestore.h"

#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/DataTree.h"
#include "kestrova/archive/EntryPath.h"
#include "kestrova/archive/RestoreLog.h"
#include "kestrova/archive/RestoreMarker.h"
#include "kestrova/archive/SafetyCopy.h"
#include "kestrova/archive/SafetyCopyRetention.h"
#include "kestrova/archive/ZipReader.h"
#include "kestrova/platform/Durability.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/FreeMemory.h"
#include "kestrova/platform/FreeSpace.h"
#include "kestrova/platform/NameLookup.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <future>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

namespace {

constexpr int CategoryCount = 10;

// The sidecar as Windows finds it: its file name matched ignoring letter case.
QString findSidecar(const QString& sidecarPath) {
    const QFileInfo info(sidecarPath);
    const QString stored = platform::findNameIgnoringCase(info.path(), info.fileName());
    return stored.isEmpty() ? sidecarPath : info.dir().filePath(stored);
}

// What an archive cannot carry: the Mvmtn folder's attributes and the empty comment folders.
void applyFixUps(const QString& basedir) {
    const QString mvmtn = platform::resolveIgnoringCase(basedir, u"Mvmtn"_s);
    if (QFileInfo(mvmtn).isDir())
        platform::setWindowsAttributes(mvmtn, platform::attribute::Hidden |
                                                  platform::attribute::NotContentIndexed);
    for (int n = 0; n < CategoryCount; ++n)
        platform::createFolder(
            platform::resolveIgnoringCase(basedir, u"patients/Cat%1/Cmt"_s.arg(n)));
}

bool isThereButNoRegularFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

} // namespace

bool acceptPair(const QString& archivePath, const QString& sidecarPath, RestoreObserver& observer) {
    const QString sidecar = findSidecar(sidecarPath);
    // Reading a FIFO waits for a writer that never comes; a device has no end.
    if (isThereButNoRegularFile(sidecar) || isThereButNoRegularFile(archivePath))
        return false;
    bool flagmd5 = false;
    if (QFileInfo(sidecar).isFile()) {
        observer.sidecarFound();
        const QString md5 = sidecarDigest(sidecar);
        flagmd5 = md5Hex(archivePath) == md5;
    }
    // Tested whatever the sidecar said; both must hold.
    const bool isZip = ZipReader::isZipArchive(archivePath);
    return isZip && flagmd5;
}

namespace {

bool inDataTreeEntry(const QString& relative, const QString&, bool isFolder) {
    return datatree::holds(relative, isFolder);
}

std::vector<SkippedEntry> extractWith(ZipReader& reader, const QString& basedir,
                                      const QString& sidecarPath, RestoreObserver& observer) {
    reader.leaveUntouched(findSidecar(sidecarPath));
    std::vector<SkippedEntry> skipped = reader.extractAll(
        basedir,
        [&](const QString& fileName, const TZipHeader& header, qint64 position) {
            observer.progress(fileName, header, position);
        },
        inDataTreeEntry);
    platform::returnFreeMemory(); // what the writer's thread held
    applyFixUps(basedir);
    return skipped;
}

} // namespace

std::vector<SkippedEntry> extractDataTree(const QString& basedir, const QString& archivePath,
                                          const QString& sidecarPath, RestoreObserver& observer) {
    ZipReader reader(archivePath);
    return extractWith(reader, basedir, sidecarPath, observer);
}

QString partlyRestoredText(const QString& cause, const QString& safetyCopyName) {
    const QString stop = cause.endsWith(u'.') ? QString() : u"."_s;
    return cause + stop +
           u" La restauration s'est arrêtée en cours de route : les données ne sont restaurées "
           u"qu'en partie. Les données d'avant sont dans la copie de sécurité « %1 »"_s.arg(
               safetyCopyName);
}

// The digest of the archive is taken while the safety copy is made, as the copy only reads the
// data tree: a sidecar that does not match then discards the copy, and the data tree was never
// touched. The archive is opened first, so that one that cannot be opened ends the restore with
// its open error before anything is made. The room is weighed before the copy takes any.
RestoreResult restoreArchive(const QString& basedir, const QString& archivePath,
                             const QString& sidecarPath, const Clock& clock,
                             RestoreObserver& observer, const RestoreOptions& options) {
    RestoreResult result;
    const QString sidecar = findSidecar(sidecarPath);
    if (isThereButNoRegularFile(sidecar) || isThereButNoRegularFile(archivePath) ||
        !QFileInfo(sidecar).isFile())
        return result;
    observer.sidecarFound();
    const QString md5 = sidecarDigest(sidecar);
    platform::File archive(archivePath, platform::File::Mode::Read);
    if (!ZipReader::isZipArchive(archivePath))
        return result;
    platform::returnFreeMemory(); // what the work before (a download, its decryption) held
    // A central directory that cannot be read is said by the digest (not the pair) or by the
    // extraction's own error; until then it weighs nothing.
    std::optional<ZipReader> reader;
    try {
        reader.emplace(archivePath);
    } catch (const platform::Error&) {
    }
    if (reader && !restoreFits(basedir, *reader, inDataTreeEntry,
                               options.freeSpace ? options.freeSpace : platform::freeBytes)) {
        // An archive its sidecar does not vouch for is refused as such, room or not.
        if (md5Hex(archive) == md5)
            result.outcome = RestoreResult::Outcome::NoRoom;
        return result;
    }
    // The directory is read again for the extraction: the copy's own listing and records are
    // what a restore of many files holds at its peak.
    if (reader)
        reader->releaseDirectory();
    platform::returnFreeMemory(); // the names the weighing resolved, before the copy takes its own
    std::future<QString> digest = std::async(std::launch::async, [&] { return md5Hex(archive); });
    observer.safetyCopyStarted();
    std::optional<QString> safetyCopy;
    bool folderMade = false;
    std::exception_ptr copyFailure;
    try {
        safetyCopy = saveCurrentData(basedir, clock, &folderMade);
    } catch (...) {
        copyFailure = std::current_exception();
    }
    // The check goes first, and so does its read error: a pair not proven restores nothing.
    QString digestText;
    std::exception_ptr digestFailure;
    try {
        digestText = digest.get();
    } catch (...) {
        digestFailure = std::current_exception();
    }
    if (digestFailure || digestText != md5) {
        if (safetyCopy)
            discardSafetyCopy(*safetyCopy, folderMade);
        if (digestFailure)
            std::rethrow_exception(digestFailure);
        return result;
    }
    if (copyFailure)
        std::rethrow_exception(copyFailure);
    result.safetyCopy = *safetyCopy;
    platform::returnFreeMemory(); // what the safety copy's threads held, before the writers take
                                  // theirs
    if (!reader)
        reader.emplace(archivePath); // its error, before any file changes
    observer.safetyCopyDone();
    const QString safetyCopyName = QFileInfo(result.safetyCopy).fileName();
    writeRestoreMarker(basedir, safetyCopyName);
    try {
        result.skipped = extractWith(*reader, basedir, sidecarPath, observer);
        // Once for all the files: each was renamed into place unflushed.
        platform::flushFileSystemOf(basedir);
    } catch (...) {
        throw platform::Error(partlyRestoredText(platform::currentFailureText(), safetyCopyName));
    }
    removeRestoreMarker(basedir);
    keepNewestSafetyCopies(basedir, archivePath);
    writeRestoreLog(archivePath, result.skipped);
    result.outcome = RestoreResult::Outcome::Restored;
    return result;
}

int ZipProgress::onEvent(const QString& fileName, const TZipHeader& header, qint64 position) {
    if (fileName != m_previousfilename) {
        m_previousfilename = fileName;
        return 0;
    }
    const qint64 size = qint64(header.UncompressedSize);
    if (size == 0)
        return position > 0 ? 100 : 0;
    return int(position * 100 / size);
}

} // namespace kestrova::archive
