#include "kestrova/archive/SafetyCopy.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/DataTree.h"
#include "kestrova/archive/FreeArchiveName.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/NameLookup.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

QString safetyCopyPath(const QString& basedir, const Clock& clock) {
    return freeArchivePath(makesafetyname(basedir, clock));
}

QString saveCurrentData(const QString& basedir, const Clock& clock) {
    const QString archivePath = safetyCopyPath(basedir, clock);
    platform::createFolder(QFileInfo(archivePath).path());
    try {
        buildBackup(basedir, archivePath, [](BackupMilestone) {},
                    {BackupKind::SafetyCopy, {}, {}, {}});
    } catch (...) {
        // A cut-off safety copy is no way back; it would only take room on a full disk.
        for (const QString& path :
             {archivePath, sidecarPath(archivePath), leftOutLogPath(archivePath)})
            QFile::remove(path);
        platform::deleteFolder(platform::resolveIgnoringCase(basedir, datatree::stagingFolder()));
        throw;
    }
    return archivePath;
}

} // namespace kestrova::archive
