#pragma once

#include <QString>

namespace kestrova::platform {

// Puts the folder's own entries (names made, renamed, removed) on the disk, where the system
// keeps them apart from the files' bytes. Nothing on Windows, whose file systems journal names
// with no call of ours. Throws Error with the write text when it cannot.
void flushFolder(const QString& folder);

// Puts every byte written on the file system that holds path on the disk: once at the end of
// many files, rather than a flush each. On Linux one syncfs; on another POSIX system sync; on
// Windows nothing, where each file is flushed before its rename (StagedFile). Throws Error
// with the write text when the system reports a failure.
void flushFileSystemOf(const QString& path);

} // namespace kestrova::platform
