#include "kestrova/platform/FolderCopy.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/windows/SystemHandles.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace kestrova::platform {

namespace {

constexpr qint64 BufferSize = 256 * 1024;

// The attributes a file may be given (FILE_BASIC_INFO takes 0 as "leave them").
constexpr DWORD FileAttributesKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

using Cause = UncopiedFile::Cause;

enum class Kind { File, Folder, SymbolicLink, Other };

struct Listed {
    QString name;
    Kind kind;
};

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

// The folder's entries in the order the file system keeps them; nothing when the folder cannot be
// read. Names are UTF-16 on Windows: every one can be given back.
std::optional<std::vector<Listed>> listFolder(const QString& folder) {
    std::vector<Listed> listed;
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
        if (entry.kind == Kind::SymbolicLink) {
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
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(in.handle(), FileBasicInfo, &info, sizeof info))
        throw Error(errortext::readFailed(source, int(::GetLastError())));
    File out(destination, File::Mode::CreateTruncate);
    try {
        std::vector<char> buffer(BufferSize);
        for (;;) {
            const qint64 n = in.read(buffer.data(), BufferSize);
            if (n <= 0)
                break;
            out.write(buffer.data(), n);
        }
        // Creation, last-access and last-write times and the attributes, through the open
        // handle: read-only too, which would refuse the writes above if it were set first.
        info.ChangeTime.QuadPart = 0;
        info.FileAttributes &= FileAttributesKept;
        ::SetFileInformationByHandle(out.handle(), FileBasicInfo, &info, sizeof info);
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
