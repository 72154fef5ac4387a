/*
 * Estimates the room a restore needs before it starts. The sum begins with the present size of the
 * data tree, for the safety copy, and then takes in the growth of each planned file. It is
 * compared with the free bytes read at the start.
 */
#include "kestrova/archive/RestoreRoom.h"

#include "kestrova/archive/DataTree.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/NameLookup.h"

#include <QDirIterator>
#include <QFileInfo>

namespace kestrova::archive {

namespace {

// The bytes of the files of the data tree, links not followed (the backup leaves them out).
qint64 dataTreeBytes(const QString& basedir) {
    qint64 bytes = 0;
    for (const QString& folder : datatree::folders()) {
        QDirIterator it(platform::resolveIgnoringCase(basedir, folder),
                        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            bytes += it.fileInfo().size();
        }
    }
    // These are named one by one, so links must be ruled out here; isFile alone follows them.
    for (const QString& name : datatree::settingsFiles()) {
        const QFileInfo info(platform::resolveIgnoringCase(basedir, name));
        if (info.isFile() && !info.isSymLink())
            bytes += info.size();
    }
    return bytes;
}

} // namespace

bool restoreFits(const QString& basedir, const ZipReader& reader,
                 const ZipReader::EntryFilter& accept, const FreeSpace& freeSpace) {
    const qint64 free = freeSpace(basedir);
    if (free < 0)
        return true;
    qint64 needed = dataTreeBytes(basedir);
    reader.forEachPlannedFile(basedir, accept, [&](const ZipReader::PlannedFile& file) {
        // A 12 MB entry over a 10 MB file adds 2 MB; over a 100 MB data tree that makes 102 MB
        // needed. A smaller entry lowers the sum.
        needed += qint64(file.size);
        // A negative size counts as 0, so it cannot raise the need.
        needed -= std::max<qint64>(platform::fileSize(file.path), 0);
    });
    return needed <= free;
}

} // namespace kestrova::archive
