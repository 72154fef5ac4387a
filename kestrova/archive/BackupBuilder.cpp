#include "kestrova/archive/BackupBuilder.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/DataTree.h"
#include "kestrova/archive/ZipWriter.h"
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

} // namespace

void collectfiles(const QString& folder, const QString& fileName, QStringList& extrafiles) {
    const QString stored = platform::findNameIgnoringCase(folder, fileName);
    if (stored.isEmpty() || stored == u"Confg.inf"_s || stored == u"confg.inf"_s)
        return;
    const QFileInfo info(QDir(folder).filePath(stored));
    if (info.isFile() && !info.isSymLink())
        extrafiles.append(u'\\' + stored);
}

QString buildBackup(const QString& basedir, const QString& archivePath,
                    const BackupObserver& observer, const CompressionProgress& progress) {
    QStringList extrafiles;
    platform::File(archivePath, platform::File::Mode::CreateTruncate).close();
    observer(BackupMilestone::ArchiveCreated);

    // A staging folder left by a failed run would bring back files deleted since: start afresh.
    const QString staging = platform::resolveIgnoringCase(basedir, datatree::stagingFolder());
    platform::deleteFolder(staging);
    QDir().mkdir(staging);
    for (const QString& folder : datatree::folders())
        platform::copyFolder(platform::resolveIgnoringCase(basedir, folder),
                             staging + u'/' + folder);

    archiveFolder(archivePath, staging, progress);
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
    return md5;
}

} // namespace kestrova::archive
