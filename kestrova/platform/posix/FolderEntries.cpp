/*
 * Lists a folder with readdir, giving each entry's decoded name, its kind and whether that name
 * leads back to the stored bytes. The kind comes from the listing itself where the file system
 * supplies it, and from lstat otherwise.
 */
#include "kestrova/platform/FolderCopySystem.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace kestrova::platform {

namespace {

using Kind = FolderEntry::Kind;

Kind kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return Kind::File;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISLNK(mode))
        return Kind::SymbolicLink;
    return Kind::Other;
}

Kind kindOf(const dirent& entry, const QByteArray& path) {
    switch (entry.d_type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Folder;
    case DT_LNK:
        return Kind::SymbolicLink;
    // Some file systems leave the type out. lstat keeps a link a link instead of reporting its
    // target; an entry that cannot be examined becomes Other.
    case DT_UNKNOWN: {
        struct stat info {};
        return ::lstat(path.constData(), &info) == 0 ? kindOf(info.st_mode) : Kind::Other;
    }
    default:
        return Kind::Other;
    }
}

} // namespace

// Read with readdir: Qt's listing drops the names it cannot decode, silently.
std::optional<std::vector<FolderEntry>> folderEntries(const QString& folder) {
    const QByteArray encoded = QFile::encodeName(folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(encoded.constData()), ::closedir);
    // A folder that cannot be opened gives nullopt, which callers can tell from the empty list of
    // an empty folder.
    if (!dir)
        return std::nullopt;
    std::vector<FolderEntry> listed;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        // The last value is false when encoding the decoded name gives other bytes: a path built
        // from such a name would not reach this entry.
        listed.push_back(
            {name, kindOf(*entry, encoded + '/' + raw), QFile::encodeName(name) == raw});
    }
    return listed;
}

bool stillThere(const QString& path) {
    // exists follows links and is false for a dangling one, so the link itself is asked about as
    // well.
    const QFileInfo now(path);
    return now.exists() || now.isSymLink();
}

} // namespace kestrova::platform
