#pragma once

#include "kestrova/archive/TemporaryName.h"

#include <QString>

#include <functional>

namespace kestrova::archive {

// The steps at which placing a pair may be cut short, for tests that crash it there.
enum class PlacementStep {
    BothWritten,   // both temporary files are whole and on the disk; nothing renamed yet
    ArchivePlaced, // the archive has its final name; the sidecar not yet
};
using PlacementObserver = std::function<void(PlacementStep)>;

// Puts an archive and its sidecar, both written whole and flushed to the disk under other names
// on the archive's volume, in place of archivePath and its sidecar: the archive is renamed over,
// then the sidecar, then the folder is flushed. Between the two renames the old sidecar stands
// beside the new archive; finishPlacement, at the next start, ends what a crash cut there. A
// sidecar that cannot be replaced (a folder in its way) is found before anything is renamed.
// Throws platform::Error when a rename fails.
void placePair(const QString& archiveSource, const QString& sidecarSource,
               const QString& archivePath, const PlacementObserver& observer = {});

// Finishes a placement cut between its two renames: when sidecarSource is a whole sidecar of the
// archive now at archivePath (its digest text matches the archive's), it is renamed over the
// archive's sidecar. Returns whether it was; anything else is left as it is.
bool finishPlacement(const QString& sidecarSource, const QString& archivePath);

// Puts the bytes of a file written and closed elsewhere (a download) on the disk, through a handle
// of its own, before it is placed.
void flushWrittenFile(const QString& path);

} // namespace kestrova::archive
