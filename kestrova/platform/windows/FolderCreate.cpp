#include "kestrova/platform/FolderCreate.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/windows/SystemHandles.h"

#include <QFileInfo>
#include <QStringList>

namespace kestrova::platform {

void createFolder(const QString& path) {
    // The missing folders, from the deepest up to the first that exists (or a drive's root).
    QStringList missing;
    for (QString folder = QDir::cleanPath(path); !folder.isEmpty() && !QFileInfo(folder).isDir();) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& folder : missing) {
        if (::CreateDirectoryW(windows::WidePath(folder).get(), nullptr))
            continue;
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS && QFileInfo(folder).isDir())
            continue; // made meanwhile by someone else
        throw Error(errortext::folderCreateFailed(QDir::toNativeSeparators(path), int(error)));
    }
}

} // namespace kestrova::platform
