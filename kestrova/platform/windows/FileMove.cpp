#include "kestrova/platform/FileMove.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

namespace {

// Moves source, a folder or else a file. Without MOVEFILE_REPLACE_EXISTING an existing
// destination is refused; without MOVEFILE_COPY_ALLOWED so is another volume, as rename()
// refuses another file system. A link or junction is no folder to move. What another program holds
// is tried again for a moment, then left as it was.
void move(const QString& source, const QString& destination, bool folder) {
    const windows::WidePath from(source);
    const DWORD attributes = ::GetFileAttributesW(from.get());
    DWORD error = 0;
    if (attributes == INVALID_FILE_ATTRIBUTES)
        error = ::GetLastError();
    else if (windows::isFolder(attributes) != folder ||
             (folder && windows::isReparsePoint(attributes)))
        error = folder ? ERROR_DIRECTORY : ERROR_ACCESS_DENIED; // as on Linux
    else if (!windows::moveRetrying(source, destination, 0))
        error = ::GetLastError();
    if (error != 0)
        throw Error(errortext::moveFailed(QDir::toNativeSeparators(source), int(error)));
}

} // namespace

void moveFile(const QString& source, const QString& destination) {
    move(source, destination, false);
}

void moveFolder(const QString& source, const QString& destination) {
    move(source, destination, true);
}

} // namespace kestrova::platform
