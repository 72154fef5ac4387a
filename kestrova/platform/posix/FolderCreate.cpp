#include "kestrova/platform/FolderCreate.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <QDir>

#include <cerrno>

namespace kestrova::platform {

// mkpath makes the folder at once and looks only when something is there already: a restore
// into a new tree makes thousands.
void createFolder(const QString& path) {
    errno = 0;
    if (!QDir().mkpath(path))
        throw Error(errortext::folderCreateFailed(QDir::toNativeSeparators(path),
                                                  errno != 0 ? errno : ENOTDIR));
}

} // namespace kestrova::platform
