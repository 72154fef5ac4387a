#include "kestrova/platform/FolderCreate.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace kestrova::platform {

void createFolder(const QString& path) {
    if (!QFileInfo(path).isDir())
        createMissingFolder(path);
}

// mkpath tries the folder itself first and looks only when it is there already.
void createMissingFolder(const QString& path) {
    errno = 0;
    if (!QDir().mkpath(path))
        throw Error(errortext::folderCreateFailed(QDir::toNativeSeparators(path),
                                                  errno != 0 ? errno : ENOTDIR));
}

} // namespace kestrova::platform
