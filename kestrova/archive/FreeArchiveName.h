#pragma once

#include <QString>

namespace kestrova::archive {

// The archive path given, or, when a file of that name exists (archive, sidecar or list of
// left-out files, in any letter case), the same name with " (2)", " (3)" ... before ".zip". So a
// new archive never replaces one made in the same second.
QString freeArchivePath(const QString& archivePath);

} // namespace kestrova::archive
