#include "kestrova/platform/FileReplace.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

// MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
void replaceFile(const QString& source, const QString& destination) {
    if (!::MoveFileExW(windows::WidePath(source).get(), windows::WidePath(destination).get(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw Error(errortext::moveFailed(QDir::toNativeSeparators(source), int(::GetLastError())));
}

} // namespace kestrova::platform
