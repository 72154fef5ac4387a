#include "kestrova/platform/FolderDelete.h"

#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

void deleteFolder(const QString& folder) {
    const windows::WidePath path(folder);
    const DWORD attributes = ::GetFileAttributesW(path.get());
    if (attributes == INVALID_FILE_ATTRIBUTES || !windows::isFolder(attributes) ||
        windows::isReparsePoint(attributes))
        return;
    // Attributes set to normal first: a read-only item cannot be deleted.
    ::SetFileAttributesW(path.get(), FILE_ATTRIBUTE_NORMAL);
    windows::forEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
        const QString item = folder + u'/' + windows::nameOf(entry);
        const windows::WidePath itemPath(item);
        if (windows::isFolder(entry.dwFileAttributes) &&
            !windows::isReparsePoint(entry.dwFileAttributes)) {
            deleteFolder(item);
            return;
        }
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(itemPath.get(), FILE_ATTRIBUTE_NORMAL);
        // A link to a folder is removed as a folder, its target left alone.
        if (windows::isFolder(entry.dwFileAttributes))
            ::RemoveDirectoryW(itemPath.get());
        else
            ::DeleteFileW(itemPath.get());
    });
    ::RemoveDirectoryW(path.get());
}

} // namespace kestrova::platform
