#include "kestrova/archive/ArchiveRestore.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/DataTree.h"
#include "kestrova/archive/EntryPath.h"
#include "kestrova/archive/SafetyCopy.h"
#include "kestrova/archive/SafetyCopyRetention.h"
#include "kestrova/archive/ZipReader.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/FreeMemory.h"
#include "kestrova/platform/NameLookup.h"
#include "kestrova/platform/TextFile.h"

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
        const QString md5 = maskchars(platform::readFirstLine(sidecar, SidecarLineLimit));
        flagmd5 = md5Hex(archivePath) == md5;
    }
    // Tested whatever the sidecar said; both must hold.
    const bool isZip = ZipReader::isZipArchive(archivePath);
    return isZip && flagmd5;
}

void extractDataTree(const QString& basedir, const QString& archivePath, const QString& sidecarPath,
                     RestoreObserver& observer) {
    ZipReader reader(archivePath);
    reader.leaveUntouched(findSidecar(sidecarPath));
    reader.extractAll(
        basedir,
        [&](const QString& fileName, const TZipHeader& header, qint64 position) {
            observer.progress(fileName, header, position);
        },
        [](const QString& relative, const QString&, bool isFolder) {
            return datatree::holds(relative, isFolder);
        });
    platform::returnFreeMemory(); // what the writer's thread held
    applyFixUps(basedir);
}

// The digest of the archive is taken while the safety copy is made, as the copy only reads the
// data tree: a sidecar that does not match then discards the copy, and the data tree was never
// touched. The archive is opened first, so that one that cannot be opened ends the restore with
// its open error before anything is made.
std::optional<QString> restoreArchive(const QString& basedir, const QString& archivePath,
                                      const QString& sidecarPath, const Clock& clock,
                                      RestoreObserver& observer) {
    const QString sidecar = findSidecar(sidecarPath);
    if (isThereButNoRegularFile(sidecar) || isThereButNoRegularFile(archivePath) ||
        !QFileInfo(sidecar).isFile())
        return std::nullopt;
    observer.sidecarFound();
    const QString md5 = maskchars(platform::readFirstLine(sidecar, SidecarLineLimit));
    platform::File archive(archivePath, platform::File::Mode::Read);
    if (!ZipReader::isZipArchive(archivePath))
        return std::nullopt;
    platform::returnFreeMemory(); // what the work before (a download, its decryption) held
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
        return std::nullopt;
    }
    if (copyFailure)
        std::rethrow_exception(copyFailure);
    observer.safetyCopyDone();
    extractDataTree(basedir, archivePath, sidecarPath, observer);
    keepNewestSafetyCopies(basedir, archivePath);
    return safetyCopy;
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
