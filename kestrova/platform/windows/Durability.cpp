#include "kestrova/platform/Durability.h"

#include "kestrova/platform/File.h"

namespace kestrova::platform {

// NTFS journals names itself; a folder cannot be flushed through the documented calls.
void flushFolder(const QString&) {}

// Each file was flushed before its rename: nothing is left for the volume.
void flushFileSystemOf(const QString&) {}

void flushBeforeRename(File& file) {
    file.flushToDisk();
}

} // namespace kestrova::platform
