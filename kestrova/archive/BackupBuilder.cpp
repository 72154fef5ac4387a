#include "kestrova/archive/BackupBuilder.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/DataTree.h"
#include "kestrova/archive/PairPlacement.h"
#include "kestrova/archive/ReasonList.h"
#include "kestrova/archive/StagingCopy.h"
#include "kestrova/archive/StagingWalk.h"
#include "kestrova/archive/ZipWriter.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderCopy.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/FreeMemory.h"
#include "kestrova/platform/NameLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

namespace {

QString reasonFor(const platform::UncopiedFile& file) {
    using Cause = platform::UncopiedFile::Cause;
    switch (file.cause) {
    case Cause::SymbolicLink:
        return u"lien symbolique, non suivi"_s;
    case Cause::UnreadableName:
        return u"nom de fichier illisible"_s;
    case Cause::NotARegularFile:
        return u"ce n'est pas un fichier ordinaire"_s;
    case Cause::UnreadableFolder:
        return u"dossier illisible, son contenu n'est pas sauvegardé"_s;
    case Cause::Vanished:
        return u"fichier supprimé pendant la sauvegarde"_s;
    case Cause::CopyFailed:
        return file.message;
    }
    return file.message;
}

// What the staging copy left out, as the list names it. A safety copy may not lose a file the
// restore would then overwrite: a failed copy ends it.
std::vector<LeftOutFile> leftOutFiles(const QString& basedir,
                                      const std::vector<platform::UncopiedFile>& uncopied,
                                      BackupKind kind) {
    std::vector<LeftOutFile> leftOut;
    const QDir base(basedir);
    for (const platform::UncopiedFile& file : uncopied) {
        if (kind == BackupKind::SafetyCopy &&
            file.cause == platform::UncopiedFile::Cause::CopyFailed)
            throw platform::Error(file.message);
        leftOut.push_back(
            {QDir::toNativeSeparators(base.relativeFilePath(file.path)), reasonFor(file)});
    }
    return leftOut;
}

// Follows the bytes compressed against those the copy expects; the share it tells never goes
// back, though the expectation changes while the copy runs.
class CompressionShare {
public:
    CompressionShare(const CompressionProgress& progress, StagingCopy& copy)
        : m_progress(progress), m_copy(copy) {}

    void tell(qint64 done) {
        if (!m_progress)
            return;
        const qint64 total = m_copy.expectedBytes();
        done = std::min(done, total);
        const double share = total > 0 ? double(done) / double(total) : 0.0;
        if (share < m_share)
            return;
        m_share = share;
        m_progress(done, total);
    }

private:
    const CompressionProgress& m_progress;
    StagingCopy& m_copy;
    double m_share = 0.0;
};

// The data folders copied into the staging folder and archived from there, the archive written
// from each folder as soon as the copy has made its files. The staging copy is emptied as it is
// archived, but only once the copy has ended: a file system may spend long finding room for new
// files among those just removed.
std::vector<LeftOutFile> archiveDataFolders(const QString& basedir, const QString& staging,
                                            const QString& archivePath,
                                            std::optional<ZipWriter>& writer,
                                            const BackupOptions& options) {
    // Made anew before the copy starts, under its temporary name: were the data tree to lead to
    // the backup folder (a folder link), the copy would find the old archive whole, not this one.
    QFile::remove(archivePath);
    // A backup leaves the processors and the disk to the practice's programs first; a safety copy,
    // which the user waits for, takes them at its own priority and compresses fast, as it need not
    // be small.
    const bool safetyCopy = options.kind == BackupKind::SafetyCopy;
    const CompressionSettings settings{safetyCopy ? CompressionLevel::Fast
                                                  : CompressionLevel::Standard,
                                       !safetyCopy && options.background};
    writer.emplace(ZipWriter::create(archivePath, ZipWriter::defaultWorkers(), settings));
    writer->keepDigest();
    std::vector<StagingCopy::Source> sources;
    for (const QString& folder : datatree::folders())
        sources.push_back({platform::resolveIgnoringCase(basedir, folder), folder});
    // One budget for the bytes the copy keeps and those the compression holds.
    MemoryBudget budget;
    StagingCopy copy(staging, std::move(sources), safetyCopy, options.beforeFileCopy, budget,
                     settings.background, options.stageKeptFiles);
    // A missing data folder ends the build here, the archive still empty.
    copy.waitUntilListed();
    StagingWalk walk(staging, copy);
    CompressionShare share(options.compressed, copy);
    share.tell(0);
    qint64 compressed = 0;
    bool given = false;
    try {
        writer->addFiles(
            staging,
            [&] {
                std::optional<SourceFile> file = walk.next();
                given = given || file.has_value();
                return file;
            },
            [&](qint64 done, std::size_t files) {
                compressed = done;
                share.tell(done);
                walk.releaseWalkedFolders(files);
            },
            [&] { return copy.ended(); }, &budget);
    } catch (...) {
        // No archive lacking files stays behind; one never given any (a data folder missing)
        // stays as the build made it, empty.
        writer.reset();
        if (given)
            QFile::remove(archivePath);
        throw;
    }
    walk.releaseWalkedFolders(std::numeric_limits<std::size_t>::max());
    std::vector<LeftOutFile> leftOut = leftOutFiles(basedir, copy.finish(), options.kind);
    share.tell(compressed);
    return leftOut;
}

void writeLeftOutLog(const QString& archivePath, const std::vector<LeftOutFile>& leftOut) {
    QString lines;
    for (const LeftOutFile& file : leftOut)
        lines += file.path + u" : "_s + file.reason + u"\r\n"_s;
    writeReasonList(leftOutLogPath(archivePath), lines);
}

} // namespace

QString leftOutLogPath(const QString& archivePath) {
    return archivePath + u".log"_s;
}

void collectfiles(const QString& folder, const QString& fileName, QStringList& extrafiles) {
    const QString stored = platform::findNameIgnoringCase(folder, fileName);
    if (stored.isEmpty() || stored == u"Confg.inf"_s || stored == u"confg.inf"_s)
        return;
    const QFileInfo info(QDir(folder).filePath(stored));
    if (info.isFile() && !info.isSymLink())
        extrafiles.append(u'\\' + stored);
}

namespace {

// The archive and its sidecar as they are written, under temporary names until placePair; a build
// that does not get there removes them. Once the archive has its name, its whole sidecar stays for
// the next start to put in place (finishPlacement), should its own rename have failed.
struct TemporaryPair {
    explicit TemporaryPair(const QString& archivePath)
        : archive(temporaryPath(archivePath)), sidecar(temporaryPath(sidecarPath(archivePath))) {}
    ~TemporaryPair() {
        if (QFile::remove(archive))
            QFile::remove(sidecar);
    }
    TemporaryPair(const TemporaryPair&) = delete;
    TemporaryPair& operator=(const TemporaryPair&) = delete;

    QString archive;
    QString sidecar;
};

} // namespace

BackupResult buildBackup(const QString& basedir, const QString& archivePath,
                         const BackupObserver& observer, const BackupOptions& options) {
    QStringList extrafiles;
    TemporaryPair pair(archivePath);
    platform::File(pair.archive, platform::File::Mode::CreateTruncate).close();
    observer(BackupMilestone::ArchiveCreated);

    // A staging folder left by a failed run would bring back files deleted since: start afresh.
    const QString staging = platform::resolveIgnoringCase(basedir, datatree::stagingFolder());
    platform::deleteFolder(staging);
    QDir().mkdir(staging);
    BackupResult result;
    std::optional<ZipWriter> writer;
    result.leftOut = archiveDataFolders(basedir, staging, pair.archive, writer, options);
    platform::returnFreeMemory(); // what the pipeline's threads held
    platform::deleteFolder(staging);

    for (const QString& name : datatree::settingsFiles())
        collectfiles(basedir + u'/', name, extrafiles);
    observer(BackupMilestone::ExtraFilesCollected);

    // Appended before the central directory is written, which is then written once: the archive
    // is the same as when it is opened again for each. One call, so one set of workers.
    std::vector<SourceFile> settings;
    for (const QString& item : extrafiles) {
        const QString entryName = QString(item).remove(u'\\');
        const QString path = basedir + u'/' + entryName;
        settings.push_back({entryName, QFileInfo(path).size(), path, {}});
    }
    writer->addFiles(QString(), settings);
    writer->close(); // on the disk when it returns
    observer(BackupMilestone::ExtraFilesAdded);

    // The digest of the archive's bytes was taken as they were written, read back from the file.
    platform::File sidecar(pair.sidecar, platform::File::Mode::CreateTruncate);
    const QString md5 = maskchars(writer->md5Hex());
    observer(BackupMilestone::DigestComputed);
    const QByteArray text = md5.toUtf8();
    sidecar.write(text.constData(), text.size());
    sidecar.flushToDisk();
    sidecar.close();
    placePair(pair.archive, pair.sidecar, archivePath, options.placement);
    writeLeftOutLog(archivePath, result.leftOut);
    result.md5 = md5;
    return result;
}

} // namespace kestrova::archive
