#include "kestrova/platform/FolderCopy.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderCopySystem.h"
#include "kestrova/platform/FolderCreate.h"

#include <QFile>
#include <QFileInfo>

namespace kestrova::platform {

namespace {

using Cause = UncopiedFile::Cause;
using Kind = FolderEntry::Kind;

void copyTree(const QString& source, const QString& destination, const BeforeFileCopy& beforeCopy,
              std::vector<UncopiedFile>& uncopied) {
    const std::optional<std::vector<FolderEntry>> entries = folderEntries(source);
    if (!entries) {
        uncopied.push_back({source, Cause::UnreadableFolder, {}});
        return;
    }
    createFolder(destination);
    for (const FolderEntry& entry : *entries) {
        const QString path = source + u'/' + entry.name;
        const QString target = destination + u'/' + entry.name;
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
            copyTree(path, target, beforeCopy, uncopied);
        } else {
            if (beforeCopy)
                beforeCopy(path);
            try {
                copyFile(path, target);
            } catch (const Error& error) {
                // Windows' folder copy passes over a file it cannot copy; so do we, but say so.
                if (stillThere(path))
                    uncopied.push_back({path, Cause::CopyFailed, error.message()});
                else
                    uncopied.push_back({path, Cause::Vanished, {}});
            }
        }
    }
}

} // namespace

void copyFile(const QString& source, const QString& destination) {
    File in(source, File::Mode::Read);
    File out(destination, File::Mode::CreateTruncate);
    try {
        copyContents(in, out);
        out.close();
    } catch (...) {
        // A copy cut off by a full disk or a read error must not pass for the whole file.
        try {
            out.close();
        } catch (const Error&) {
            // The file goes anyway.
        }
        QFile::remove(destination);
        throw;
    }
}

std::vector<UncopiedFile> copyFolder(const QString& source, const QString& destination,
                                     const BeforeFileCopy& beforeCopy) {
    const QFileInfo info(source);
    if (!info.isDir())
        throw Error(errortext::folderNotFound());
    std::vector<UncopiedFile> uncopied;
    copyTree(source, destination, beforeCopy, uncopied);
    return uncopied;
}

} // namespace kestrova::platform
