#include "kestrova/platform/FolderCopy.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderCopySystem.h"
#include "kestrova/platform/FolderCreate.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace kestrova::platform {

using Cause = UncopiedFile::Cause;
using Kind = FolderEntry::Kind;

struct FolderTree::Node {
    QString source;
    std::optional<std::vector<FolderEntry>> entries; // nothing: the folder cannot be listed
    std::vector<Node> subfolders;                    // one per readable folder entry, in order
};

namespace {

// A folder of the destination, made at once or only once a file is written in it or under it.
struct Destination {
    QString path;
    Destination* parent = nullptr; // the folder it is in, while that is copied; none for the root
    bool made = false;

    // Makes the folder, and those it is in, unless they are made. Throws Error with the
    // folder-create text.
    void make() {
        if (made)
            return;
        if (parent)
            parent->make();
        createFolder(path);
        made = true;
    }
};

FolderTree::Node listNode(const QString& source, qint64& files) {
    FolderTree::Node node{source, folderEntries(source), {}};
    if (!node.entries)
        return node;
    for (const FolderEntry& entry : *node.entries) {
        if (!entry.readable)
            continue;
        if (entry.kind == Kind::Folder)
            node.subfolders.push_back(listNode(source + u'/' + entry.name, files));
        else if (entry.kind == Kind::File)
            ++files;
    }
    return node;
}

// A folder that cannot be made ends the copy; the failures of a file pass over that file alone.
struct FolderFailed {
    Error error;
};

CopiedFile copyOne(const QString& source, const QString& destination, Destination& folder,
                   const CopyHooks& hooks) {
    File in(source, File::Mode::Read);
    std::optional<File> out;
    // The folder is made before the first file written in it.
    const auto keep = [&](qint64 size) {
        const bool kept = hooks.keepBytes && hooks.keepBytes(size);
        if (!kept || hooks.writeKeptFiles) {
            try {
                folder.make();
            } catch (const Error& error) {
                throw FolderFailed{error};
            }
        }
        return kept;
    };
    try {
        CopiedFile copied{destination, {}, {}, false};
        const CopiedContents contents =
            copyContents(in, destination, out, keep, hooks.writeKeptFiles, copied.bytes);
        copied.status = contents.status;
        copied.bytesKept = contents.kept;
        copied.written = out.has_value();
        if (out)
            out->close();
        return copied;
    } catch (...) {
        // A copy cut off by a full disk or a read error must not pass for the whole file.
        if (out) {
            try {
                out->close();
            } catch (const Error&) {
                // The file goes anyway.
            }
            QFile::remove(destination);
        }
        throw;
    }
}

void copyFileEntry(const QString& path, const QString& target, Destination& folder,
                   const CopyHooks& hooks, std::vector<UncopiedFile>& uncopied) {
    if (hooks.beforeCopy)
        hooks.beforeCopy(path);
    try {
        CopiedFile copied = copyOne(path, target, folder, hooks);
        if (hooks.fileCopied)
            hooks.fileCopied(std::move(copied));
    } catch (const Error& error) {
        // Windows' folder copy passes over a file it cannot copy; so do we, but say so.
        if (stillThere(path))
            uncopied.push_back({path, Cause::CopyFailed, error.message()});
        else
            uncopied.push_back({path, Cause::Vanished, {}});
    }
}

// The folder's files into destination, and its subfolders made; then, once the folder is filled,
// each subfolder's tree in turn. Where kept files are not written, a folder is made only for a
// file written in it or under it: nothing reads the others, and making and removing thousands of
// empty folders costs more than the copy of their small files. What is copied is let go of the
// listing: a large tree's listing shrinks as its copy grows.
void copyNode(FolderTree::Node& node, Destination& destination, const CopyHooks& hooks,
              std::vector<UncopiedFile>& uncopied) {
    std::vector<Destination> subfolders;
    std::vector<FolderTree::Node*> children;
    auto child = node.subfolders.begin();
    for (const FolderEntry& entry : *node.entries) {
        const QString path = node.source + u'/' + entry.name;
        const QString target = destination.path + u'/' + entry.name;
        if (!entry.readable) {
            // A folder that cannot be named cannot be listed either.
            uncopied.push_back(
                {path,
                 entry.kind == Kind::Folder ? Cause::UnreadableFolder : Cause::UnreadableName,
                 {}});
        } else if (entry.kind == Kind::SymbolicLink) {
            uncopied.push_back({path, Cause::SymbolicLink, {}});
        } else if (entry.kind == Kind::Other) {
            uncopied.push_back({path, Cause::NotARegularFile, {}});
        } else if (entry.kind == Kind::Folder) {
            FolderTree::Node& sub = *child++;
            if (!sub.entries) {
                uncopied.push_back({path, Cause::UnreadableFolder, {}});
                continue;
            }
            subfolders.push_back({target, &destination});
            if (hooks.writeKeptFiles)
                subfolders.back().make();
            children.push_back(&sub);
        } else {
            copyFileEntry(path, target, destination, hooks, uncopied);
        }
    }
    node.entries.reset();
    for (std::size_t i = 0; i < subfolders.size(); ++i)
        copyNode(*children[i], subfolders[i], hooks, uncopied);
    node.subfolders = {};
    if (hooks.folderCopied)
        hooks.folderCopied(destination.path);
}

} // namespace

FolderTree::FolderTree(std::unique_ptr<Node> root, qint64 files)
    : m_root(std::move(root)), m_files(files) {}
FolderTree::FolderTree(FolderTree&&) noexcept = default;
FolderTree& FolderTree::operator=(FolderTree&&) noexcept = default;
FolderTree::~FolderTree() = default;

FolderTree FolderTree::list(const QString& source) {
    if (!QFileInfo(source).isDir())
        throw Error(errortext::folderNotFound());
    qint64 files = 0;
    auto root = std::make_unique<Node>(listNode(source, files));
    return FolderTree(std::move(root), files);
}

bool FolderTree::readable() const {
    return m_root->entries.has_value();
}

std::vector<UncopiedFile> FolderTree::copyTo(const QString& destination,
                                             const CopyHooks& hooks) && {
    std::vector<UncopiedFile> uncopied;
    if (!readable()) {
        uncopied.push_back({m_root->source, Cause::UnreadableFolder, {}});
        return uncopied;
    }
    Destination root{destination};
    root.make();
    try {
        copyNode(*m_root, root, hooks, uncopied);
    } catch (const FolderFailed& failed) {
        throw failed.error;
    }
    return uncopied;
}

} // namespace kestrova::platform
