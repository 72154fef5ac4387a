/*
 * Makes the backup that a restore can fall back on, and removes it again when it is not wanted.
 * saveCurrentData picks a free path, makes the folder, runs the backup builder and cleans up
 * before passing on a failure. A caller that then gives up its restore hands the returned path and
 * folderMade to discardSafetyCopy.
 */
#include "kestrova/archive/SafetyCopy.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/DataTree.h"
#include "kestrova/archive/FreeArchiveName.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/NameLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

QString safetyCopyPath(const QString& basedir, const Clock& clock) {
    // The answer changes with the clock and with the files present, so saveCurrentData asks once
    // and returns that path.
    return freeArchivePath(makesafetyname(basedir, clock));
}

QString saveCurrentData(const QString& basedir, const Clock& clock, bool* folderMade) {
    const QString archivePath = safetyCopyPath(basedir, clock);
    const QString folder = QFileInfo(archivePath).path();
    // Asked before createFolder, after which the folder would be there in either case.
    const bool made = !QFileInfo(folder).isDir();
    platform::createFolder(folder);
    // Set before the backup starts, so the caller has it even when the backup throws.
    if (folderMade)
        *folderMade = made;
    try {
        BackupOptions options;
        options.kind = BackupKind::SafetyCopy;
        buildBackup(
            basedir, archivePath, [](BackupMilestone) {}, options);
    } catch (...) {
        // A cut-off safety copy is no way back; it would only take room on a full disk.
        discardSafetyCopy(archivePath, false);
        platform::deleteFolder(platform::resolveIgnoringCase(basedir, datatree::stagingFolder()));
        throw;
    }
    return archivePath;
}

void discardSafetyCopy(const QString& archivePath, bool folderMade) {
    // The results are ignored: a file that was never made is no error here.
    for (const QString& path : {archivePath, sidecarPath(archivePath), leftOutLogPath(archivePath)})
        QFile::remove(path);
    if (folderMade)
        QDir().rmdir(QFileInfo(archivePath).path()); // only when empty
}

} // namespace kestrova::archive
