#include "kestrova/platform/FolderCopy.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderCreate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrova::platform {

namespace {

// The most moved by one call.
constexpr qint64 BufferSize = 1024 * 1024;

// Lets the kernel move the bytes (no trip through this process, a reflink where the file system
// has them). Where it cannot (across file systems on older kernels, a failure), the bytes go on
// through a buffer from where they stopped, and a real failure is met there and reported against
// the file that caused it.
void copyBytes(File& in, File& out) {
    for (;;) {
        const ssize_t n =
            ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(BufferSize), 0);
        if (n == 0)
            return;
        if (n < 0 && errno != EINTR)
            break;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    for (;;) {
        const qint64 n = in.read(buffer.get(), BufferSize);
        if (n <= 0)
            return;
        out.write(buffer.get(), n);
    }
}

using Cause = UncopiedFile::Cause;

enum class Kind { File, Folder, SymbolicLink, Other };

struct Listed {
    QString name;
    Kind kind;
    bool readable; // the name, decoded, leads back to the same bytes
};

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
    case DT_UNKNOWN: {
        struct stat info {};
        return ::lstat(path.constData(), &info) == 0 ? kindOf(info.st_mode) : Kind::Other;
    }
    default:
        return Kind::Other;
    }
}

// The folder's entries in the order the file system keeps them, those whose names the system's
// encoding cannot give back included (Qt's listing drops them silently). Nothing when the folder
// cannot be read.
std::optional<std::vector<Listed>> listFolder(const QString& folder) {
    const QByteArray encoded = QFile::encodeName(folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(encoded.constData()), ::closedir);
    if (!dir)
        return std::nullopt;
    std::vector<Listed> listed;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        listed.push_back(
            {name, kindOf(*entry, encoded + '/' + raw), QFile::encodeName(name) == raw});
    }
    return listed;
}

bool stillThere(const QString& path) {
    const QFileInfo now(path);
    return now.exists() || now.isSymLink();
}

void copyTree(const QString& source, const QString& destination, const BeforeFileCopy& beforeCopy,
              std::vector<UncopiedFile>& uncopied) {
    const std::optional<std::vector<Listed>> entries = listFolder(source);
    if (!entries) {
        uncopied.push_back({source, Cause::UnreadableFolder, {}});
        return;
    }
    createFolder(destination);
    for (const Listed& entry : *entries) {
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
    struct stat info {};
    ::fstat(in.handle(), &info);
    File out(destination, File::Mode::CreateTruncate);
    try {
        copyBytes(in, out);
        ::fchmod(out.handle(), info.st_mode & 07777);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(out.handle(), times);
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
