#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace kestrova::platform {

// A file of a copied tree that is not in the copy, and why.
struct UncopiedFile {
    enum class Cause {
        SymbolicLink,     // never followed
        UnreadableName,   // the listed name leads nowhere: it is not valid in the system's encoding
        NotARegularFile,  // a FIFO, a socket or a device: reading it could wait forever
        UnreadableFolder, // a folder that cannot be listed (nor named): none of it is copied
        Vanished,         // deleted between the listing and its copy
        CopyFailed,       // open, read or write failed: the error's message says which
    };

    QString path; // in the source tree
    Cause cause;
    QString message; // the copy's error, for CopyFailed
};

// Called with a file's source path just before it is copied. A test seam: tests change the file
// at that moment, as another program would.
using BeforeFileCopy = std::function<void(const QString& source)>;

// Copies the tree of source into destination: every subfolder is created, every file copied with
// its permissions and times, hidden files included; files already at the destination are
// overwritten and those the source does not have are left alone. A file that cannot be copied
// whole leaves nothing at the destination (not even an older copy) and is returned with its
// cause, as is everything that is not copied. Throws Error with the folder-not-found text when
// source is not a folder, and the folder-create error when a folder cannot be created.
std::vector<UncopiedFile> copyFolder(const QString& source, const QString& destination,
                                     const BeforeFileCopy& beforeCopy = {});

// Copies one file with its permissions and times. Throws Error on failure, after removing what it
// had written at destination.
void copyFile(const QString& source, const QString& destination);

} // namespace kestrova::platform
