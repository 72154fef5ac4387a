#include "kestrova/platform/FileReplace.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

// MOVEFILE_WRITE_THROUGH returns once the rename is on the disk. A file another program holds for
// a moment (an antivirus, an indexer) is tried again, as a move is.
void replaceFile(const QString& source, const QString& destination) {
    if (!windows::moveRetrying(source, destination,
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw Error(errortext::moveFailed(QDir::toNativeSeparators(source), int(::GetLastError())));
}

} // namespace kestrova::platform
