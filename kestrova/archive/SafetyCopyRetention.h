#pragma once

#include <QString>

namespace kestrova::archive {

// How many safety copies a restore leaves in the backup folder.
inline constexpr int SafetyCopiesKept = 3;

// After a restore has succeeded: removes from basedir's backup folder every safety copy (an
// archive named "MvSecu ....zip", with its sidecar and its list of left-out files) but the
// SafetyCopiesKept newest, by the time each archive was last written. The archive just restored
// stays whatever its age: its data are the ones now in place. A file that cannot be removed
// stays; backups ("MvBcK ...") are never touched.
void keepNewestSafetyCopies(const QString& basedir, const QString& restoredArchive);

} // namespace kestrova::archive
