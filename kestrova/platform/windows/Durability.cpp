#include "kestrova/platform/Durability.h"

namespace kestrova::platform {

// NTFS journals names itself; a folder cannot be flushed through the documented calls.
void flushFolder(const QString&) {}

// Each file was flushed before its rename (StagedFile): nothing is left for the volume.
void flushFileSystemOf(const QString&) {}

} // namespace kestrova::platform
