#include "kestrova/archive/BackupBuilder.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/DataTree.h"
#include "kestrova/archive/ZipWriter.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderCopy.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/NameLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

namespace {

// Lists every file below folder, depth first in the order the file system lists each folder, under
// its path relative to the staging folder.
void listTree(const QString& folder, const QString& prefix, std::vector<SourceFile>& files) {
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString name = prefix + entry.fileName();
        if (entry.isDir())
            listTree(entry.filePath(), name + u'/', files);
        else
            files.push_back({name, entry.size(), {}});
    }
}

void archiveFolder(const QString& archivePath, const QString& folder,
                   const CompressionProgress& progress) {
    std::vector<SourceFile> files;
    listTree(folder, QString(), files);
    QFile::remove(archivePath);
    ZipWriter writer = ZipWriter::create(archivePath);
    // The staging copy is emptied as it is archived; its folders go afterwards.
    writer.addFiles(folder, files, progress, SourceFiles::RemovedOnceRead);
    writer.close();
}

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

// Copies the four data folders into the staging folder; returns what was left out.
std::vector<LeftOutFile> stageDataFolders(const QString& basedir, const QString& staging,
                                          const BackupOptions& options) {
    std::vector<LeftOutFile> leftOut;
    const QDir base(basedir);
    for (const QString& folder : datatree::folders()) {
        const QString source = platform::resolveIgnoringCase(basedir, folder);
        if (options.kind == BackupKind::SafetyCopy && !QFileInfo(source).isDir())
            continue;
        const std::vector<platform::UncopiedFile> uncopied =
            platform::copyFolder(source, staging + u'/' + folder, options.beforeFileCopy);
        for (const platform::UncopiedFile& file : uncopied) {
            if (options.kind == BackupKind::SafetyCopy &&
                file.cause == platform::UncopiedFile::Cause::CopyFailed)
                throw platform::Error(file.message);
            leftOut.push_back(
                {QDir::toNativeSeparators(base.relativeFilePath(file.path)), reasonFor(file)});
        }
    }
    return leftOut;
}

void writeLeftOutLog(const QString& archivePath, const std::vector<LeftOutFile>& leftOut) {
    const QString path = leftOutLogPath(archivePath);
    if (leftOut.empty()) {
        QFile::remove(path); // an earlier run's list would no longer be true
        return;
    }
    QString text;
    for (const LeftOutFile& file : leftOut)
        text += file.path + u" : "_s + file.reason + u"\r\n"_s;
    const QByteArray bytes = text.toUtf8();
    platform::File log(path, platform::File::Mode::CreateTruncate);
    log.write(bytes.constData(), bytes.size());
    log.close();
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

BackupResult buildBackup(const QString& basedir, const QString& archivePath,
                         const BackupObserver& observer, const BackupOptions& options) {
    QStringList extrafiles;
    platform::File(archivePath, platform::File::Mode::CreateTruncate).close();
    observer(BackupMilestone::ArchiveCreated);

    // A staging folder left by a failed run would bring back files deleted since: start afresh.
    const QString staging = platform::resolveIgnoringCase(basedir, datatree::stagingFolder());
    platform::deleteFolder(staging);
    QDir().mkdir(staging);
    BackupResult result;
    result.leftOut = stageDataFolders(basedir, staging, options);

    archiveFolder(archivePath, staging, options.compressed);
    platform::deleteFolder(staging);

    for (const QString& name : datatree::settingsFiles())
        collectfiles(basedir + u'/', name, extrafiles);
    observer(BackupMilestone::ExtraFilesCollected);

    for (const QString& item : extrafiles) {
        ZipWriter writer = ZipWriter::openForUpdate(archivePath);
        const QString entryName = QString(item).remove(u'\\');
        writer.addFile(basedir + u'/' + entryName, entryName);
        writer.close();
    }
    observer(BackupMilestone::ExtraFilesAdded);

    platform::File sidecar(sidecarPath(archivePath), platform::File::Mode::CreateTruncate);
    const QString md5 = maskchars(md5Hex(archivePath));
    observer(BackupMilestone::DigestComputed);
    const QByteArray text = md5.toUtf8();
    sidecar.write(text.constData(), text.size());
    sidecar.close();
    writeLeftOutLog(archivePath, result.leftOut);
    result.md5 = md5;
    return result;
}

} // namespace kestrova::archive
