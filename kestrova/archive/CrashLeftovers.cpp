#include "kestrova/archive/CrashLeftovers.h"

#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/DataTree.h"
#include "kestrova/archive/EntryOutput.h"
#include "kestrova/archive/PairPlacement.h"
#include "kestrova/archive/RestoreMarker.h"
#include "kestrova/archive/StagedFolders.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/FolderEntries.h"
#include "kestrova/platform/NameLookup.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

namespace {

using platform::FolderEntry;

std::vector<FolderEntry> entriesOf(const QString& folder) {
    return platform::folderEntries(folder).value_or(std::vector<FolderEntry>{});
}

// A temporary sidecar whose temporary archive is gone was written whole before that archive was
// renamed: the placement stopped between its two renames.
void finishBackupFolder(const QString& backup) {
    const QString suffix = temporarySuffix();
    const QString sidecarSuffix = sidecarPath(QString()) + suffix;
    const std::vector<FolderEntry> entries = entriesOf(backup);
    for (const FolderEntry& entry : entries) {
        if (entry.kind != FolderEntry::Kind::File || !entry.name.endsWith(sidecarSuffix))
            continue;
        const QString archive = backup + u'/' + entry.name.chopped(sidecarSuffix.size());
        if (!QFileInfo::exists(temporaryPath(archive)))
            finishPlacement(backup + u'/' + entry.name, archive);
    }
    for (const FolderEntry& entry : entriesOf(backup)) {
        if (entry.kind == FolderEntry::Kind::File && entry.name.endsWith(suffix))
            QFile::remove(backup + u'/' + entry.name);
    }
}

// An online restore's pair comes down into tempbck/<name>/ and is renamed from there into the
// backup folder, the archive first.
void finishOnlineRestore(const QString& tempFolder, const QString& backup) {
    for (const FolderEntry& entry : entriesOf(tempFolder)) {
        if (entry.kind != FolderEntry::Kind::Folder)
            continue;
        const QString zipName = entry.name + u".zip"_s;
        const QString downloaded = tempFolder + u'/' + entry.name + u'/' + zipName;
        const QString sidecar = sidecarPath(downloaded);
        if (QFileInfo(sidecar).isFile() && !QFileInfo::exists(downloaded))
            finishPlacement(sidecar, backup + u'/' + zipName);
    }
}

// Each restored file is written under its writer's name in its target's folder until it is
// renamed, or in a folder of the base folder under that folder's temporary name.
void removeRestoreTemporaries(const QString& basedir) {
    const QStringList names{EntryOutput::temporaryNames()};
    constexpr auto files = QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks;
    for (const QString& name : QDir(basedir).entryList(names, files))
        QFile::remove(basedir + u'/' + name);
    constexpr auto folders =
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot;
    for (const QString& name : QDir(basedir).entryList({StagedFolders::temporaryNames()}, folders))
        platform::deleteFolder(basedir + u'/' + name);
    for (const QString& folder : datatree::folders()) {
        QDirIterator it(platform::resolveIgnoringCase(basedir, folder), names, files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::remove(it.next());
    }
}

} // namespace

QString baseFolderLockPath(const QString& basedir) {
    return platform::resolveIgnoringCase(basedir, u"kestrova.lock"_s);
}

void clearCrashLeftovers(const QString& basedir) {
    const QString backup = platform::resolveIgnoringCase(basedir, u"backup"_s);
    const QString tempFolder = platform::resolveIgnoringCase(basedir, datatree::onlineTempFolder());
    finishOnlineRestore(tempFolder, backup);
    finishBackupFolder(backup);
    platform::deleteFolder(tempFolder);
    platform::deleteFolder(platform::resolveIgnoringCase(basedir, datatree::stagingFolder()));
    if (readRestoreMarker(basedir))
        removeRestoreTemporaries(basedir);
}

} // namespace kestrova::archive
