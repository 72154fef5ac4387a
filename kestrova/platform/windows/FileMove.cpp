#include "kestrova/platform/FileMove.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

void moveFile(const QString& source, const QString& destination) {
    const windows::WidePath from(source);
    const DWORD attributes = ::GetFileAttributesW(from.get());
    DWORD error = 0;
    if (attributes == INVALID_FILE_ATTRIBUTES)
        error = ::GetLastError();
    else if (windows::isFolder(attributes))
        error = ERROR_ACCESS_DENIED; // a file move, as on Linux
    // Without MOVEFILE_REPLACE_EXISTING an existing destination is refused; without
    // MOVEFILE_COPY_ALLOWED so is another volume, as rename() refuses another file system.
    // A file another program holds is tried again for a moment, then left as it was.
    else if (!windows::moveRetrying(source, destination, 0))
        error = ::GetLastError();
    if (error != 0)
        throw Error(errortext::moveFailed(QDir::toNativeSeparators(source), int(error)));
}

} // namespace kestrova::platform
