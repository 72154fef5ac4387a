#pragma once

#include <QString>

#include <optional>
#include <vector>

// What the folder copy asks of the system: one implementation per platform.

namespace kestrova::platform {

class File;

// One entry of a folder as the system lists it, for the folder copy.
struct FolderEntry {
    enum class Kind { File, Folder, SymbolicLink, Other };

    QString name;
    Kind kind;
    bool readable = true; // the name, decoded, leads back to the entry (always so on Windows)
};

// The folder's entries in the order the file system keeps them, those whose names the system's
// encoding cannot give back included; nothing when the folder cannot be read.
std::optional<std::vector<FolderEntry>> folderEntries(const QString& folder);

// True while anything, a symbolic link included, is at path.
bool stillThere(const QString& path);

// Copies the bytes of in to out, then gives out the permissions (attributes) and times of in.
// Throws Error on failure; the caller removes what was written.
void copyContents(File& in, File& out);

} // namespace kestrova::platform
