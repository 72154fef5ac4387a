#pragma once

#include <QString>

namespace kestrova::platform {

// Copies the tree of source into destination: every subfolder is created, every file copied with
// its permissions and times, hidden files included; files already at the destination are
// overwritten and those the source does not have are left alone. A file that cannot be copied is
// skipped without an error. Symbolic links are not followed. Throws Error with the
// folder-not-found text when source is not a folder.
void copyFolder(const QString& source, const QString& destination);

// Copies one file with its permissions and times; throws Error on failure.
void copyFile(const QString& source, const QString& destination);

} // namespace kestrova::platform
