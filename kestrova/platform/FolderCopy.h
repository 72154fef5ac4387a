#pragma once

#include "kestrova/platform/File.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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

// A file as a copy left it, for whoever reads the copy next.
struct CopiedFile {
    QString path;        // the copy
    File::Status status; // of the copy, once written, or as it would be
    QByteArray bytes;    // its bytes, when they were kept
    bool bytesKept = false;
    bool written = true; // false: kept only, nothing at path
};

// What a copy tells as it goes, for work that follows it closely. Every hook is optional and is
// called on the copying thread.
struct CopyHooks {
    BeforeFileCopy beforeCopy;
    // Asked with the size of each file about to be copied: true keeps its bytes for fileCopied.
    std::function<bool(qint64 size)> keepBytes;
    // False: a file whose bytes are kept is not written at the destination at all, for work that
    // needs its bytes and not the file; fileCopied gets the status the copy would have had. A
    // folder is then made only once a file is written in it or under it.
    bool writeKeptFiles = true;
    // Each file copied whole.
    std::function<void(CopiedFile&& file)> fileCopied;
    // A destination folder's tree is copied whole: every file under it was told before, and none
    // after. Files come folder by folder, a folder's own files before its subfolders' trees.
    std::function<void(const QString& folder)> folderCopied;
};

// A source tree listed once, copied afterwards (the files listed, the folders made) folder after
// folder: a folder's files first, then its subfolders.
class FolderTree {
public:
    // Throws Error with the folder-not-found text when source is not a folder.
    static FolderTree list(const QString& source);
    FolderTree(FolderTree&&) noexcept;
    FolderTree& operator=(FolderTree&&) noexcept;
    ~FolderTree();

    qint64 fileCount() const noexcept { return m_files; }
    // False when the source itself could not be listed: nothing of it would be copied.
    bool readable() const;
    // Copies the listed tree into destination, letting go of the listing as it goes: every
    // subfolder is created (see writeKeptFiles), every file copied with its permissions and times,
    // hidden files included; files already at the destination are overwritten and those the source
    // does not have are left alone. A file that cannot be copied whole leaves nothing at the
    // destination (not even an older copy) and is returned with its cause, as is everything that is
    // not copied. Throws Error with the folder-create error when a folder cannot be created.
    std::vector<UncopiedFile> copyTo(const QString& destination, const CopyHooks& hooks = {}) &&;

    struct Node;

private:
    FolderTree(std::unique_ptr<Node> root, qint64 files);

    std::unique_ptr<Node> m_root;
    qint64 m_files = 0;
};

} // namespace kestrova::platform
