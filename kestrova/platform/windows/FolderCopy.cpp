#include "kestrova/platform/FolderCopy.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/windows/SystemHandles.h"

#include <QFileInfo>

#include <vector>

namespace kestrova::platform {

namespace {

constexpr qint64 BufferSize = 256 * 1024;

// The attributes a file may be given (FILE_BASIC_INFO takes 0 as "leave them").
constexpr DWORD FileAttributesKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

void copyTree(const QString& source, const QString& destination) {
    createFolder(destination);
    windows::forEachEntry(source, [&](const WIN32_FIND_DATAW& entry) {
        // Symbolic links and junctions are passed over, never followed.
        if (windows::isReparsePoint(entry.dwFileAttributes))
            return;
        const QString name = windows::nameOf(entry);
        const QString target = destination + u'/' + name;
        if (windows::isFolder(entry.dwFileAttributes)) {
            copyTree(source + u'/' + name, target);
        } else {
            try {
                copyFile(source + u'/' + name, target);
            } catch (const Error&) {
                // Windows' folder copy passes over a file it cannot copy; so do we.
            }
        }
    });
}

} // namespace

void copyFile(const QString& source, const QString& destination) {
    File in(source, File::Mode::Read);
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(in.handle(), FileBasicInfo, &info, sizeof info))
        throw Error(errortext::readFailed(source, int(::GetLastError())));
    File out(destination, File::Mode::CreateTruncate);
    std::vector<char> buffer(BufferSize);
    for (;;) {
        const qint64 n = in.read(buffer.data(), BufferSize);
        if (n <= 0)
            break;
        out.write(buffer.data(), n);
    }
    // Creation, last-access and last-write times and the attributes, through the open handle:
    // read-only too, which would refuse the writes above if it were set first.
    info.ChangeTime.QuadPart = 0;
    info.FileAttributes &= FileAttributesKept;
    ::SetFileInformationByHandle(out.handle(), FileBasicInfo, &info, sizeof info);
    out.close();
}

void copyFolder(const QString& source, const QString& destination) {
    const QFileInfo info(source);
    if (!info.isDir())
        throw Error(errortext::folderNotFound());
    copyTree(source, destination);
}

} // namespace kestrova::platform
