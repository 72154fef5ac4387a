#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kestrova::platform {

// One entry of a folder as the system lists it.
struct FolderEntry {
    enum class Kind { File, Folder, SymbolicLink, Other };

    QString name;
    Kind kind;
    bool readable = true; // the name, decoded, leads back to the entry (always so on Windows)
};

// The folder's entries in the order the file system keeps them, those whose names the system's
// encoding cannot give back included; nothing when the folder cannot be read. The kinds come with
// the listing: nothing is asked of each entry.
std::optional<std::vector<FolderEntry>> folderEntries(const QString& folder);

} // namespace kestrova::platform
