#pragma once

#include "kestrova/archive/ArchiveName.h"

#include <QString>

namespace kestrova::archive {

// Where the safety copy made now goes: the free archive path (freeArchivePath) of makesafetyname.
// So a safety copy never replaces a file: not the archive being restored, made in the same
// second, nor an earlier safety copy.
QString safetyCopyPath(const QString& basedir, const Clock& clock);

// Saves the current data tree of basedir before a restore overwrites it: an ordinary backup
// (archive and sidecar, through the backup builder) at safetyCopyPath, in the backup folder, which
// is made when missing; a missing data folder or settings file is simply absent from it. Returns
// the archive's path. When it fails (a file cannot be copied, a full disk) it removes what it made
// and throws: a restore must not go on without its way back.
// folderMade, when given, tells whether the backup folder was made for it.
QString saveCurrentData(const QString& basedir, const Clock& clock, bool* folderMade = nullptr);

// Removes a safety copy made for a restore that did not happen: its archive, sidecar and list, and
// the backup folder when it was made for it and holds nothing else.
void discardSafetyCopy(const QString& archivePath, bool folderMade);

} // namespace kestrova::archive
