#include "kestrova/platform/FolderCopySystem.h"

#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

namespace {

using Kind = FolderEntry::Kind;

// Symbolic links and junctions are reparse points; a device is no file to read.
Kind kindOf(DWORD attributes) {
    if (windows::isReparsePoint(attributes))
        return Kind::SymbolicLink;
    if (windows::isFolder(attributes))
        return Kind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return Kind::Other;
    return Kind::File;
}

} // namespace

// Names are UTF-16 on Windows: every one can be given back.
std::optional<std::vector<FolderEntry>> folderEntries(const QString& folder) {
    std::vector<FolderEntry> listed;
    const bool readable = windows::forEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
        listed.push_back({windows::nameOf(entry), kindOf(entry.dwFileAttributes)});
    });
    if (!readable)
        return std::nullopt;
    return listed;
}

bool stillThere(const QString& path) {
    return ::GetFileAttributesW(windows::WidePath(path).get()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace kestrova::platform
