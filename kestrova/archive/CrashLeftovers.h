#pragma once

#include <QString>

namespace kestrova::archive {

// The file of the base folder whose lock a running Kestrova holds (platform::FileLock): the one
// that holds it may put right what a crash left; another leaves it alone, since the files it
// would remove may be those of the first one's work under way.
QString baseFolderLockPath(const QString& basedir);

// Puts right, at start, what a crash or a power cut left in the base folder: first the pairs cut
// between their two renames are finished (finishPlacement: a backup's or a safety copy's in the
// backup folder, an online restore's from "tempbck"), then the leftovers go: temporary archives
// and sidecars of the backup folder, "tempdata" and "tempbck" (patient data in clear), and, when
// a restore did not end (its marker is there), the temporary files it wrote in the data tree.
// Passes over what cannot be removed. Call only while holding the base folder's lock.
void clearCrashLeftovers(const QString& basedir);

} // namespace kestrova::archive
