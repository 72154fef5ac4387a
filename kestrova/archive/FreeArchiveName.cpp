/*
 * Finds an archive name whose whole set of files is free, by trying the given path and then
 * numbered ones until taken says no.
 */
#include "kestrova/archive/FreeArchiveName.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/platform/NameLookup.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

namespace {

// One leftover of the three is enough: a lone sidecar would otherwise end up beside an archive it
// does not describe.
bool taken(const QString& archivePath) {
    const QFileInfo archive(archivePath);
    for (const QString& path :
         {archivePath, sidecarPath(archivePath), leftOutLogPath(archivePath)}) {
        if (!platform::findNameIgnoringCase(archive.path(), QFileInfo(path).fileName()).isEmpty())
            return true;
    }
    return false;
}

} // namespace

QString freeArchivePath(const QString& archivePath) {
    if (!taken(archivePath))
        return archivePath;
    // The path must end with a four-character extension, as these are cut unchecked: "x.zip"
    // becomes "x (2).zip".
    const QString stem = archivePath.chopped(4); // ".zip"
    for (int n = 2;; ++n) {
        const QString numbered = stem + u" (%1).zip"_s.arg(n);
        if (!taken(numbered))
            return numbered;
    }
}

} // namespace kestrova::archive
