#include "kestrova/platform/FolderCopy.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderCreate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <vector>

namespace kestrova::platform {

namespace {

constexpr qint64 BufferSize = 256 * 1024;

void copyTree(const QString& source, const QString& destination) {
    createFolder(destination);
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString target = destination + u'/' + entry.fileName();
        if (entry.isDir()) {
            copyTree(entry.filePath(), target);
        } else {
            try {
                copyFile(entry.filePath(), target);
            } catch (const Error&) {
                // Windows' folder copy passes over a file it cannot copy; so do we.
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
    std::vector<char> buffer(BufferSize);
    for (;;) {
        const qint64 n = in.read(buffer.data(), BufferSize);
        if (n <= 0)
            break;
        out.write(buffer.data(), n);
    }
    ::fchmod(out.handle(), info.st_mode & 07777);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(out.handle(), times);
    out.close();
}

void copyFolder(const QString& source, const QString& destination) {
    const QFileInfo info(source);
    if (!info.isDir())
        throw Error(errortext::folderNotFound());
    copyTree(source, destination);
}

} // namespace kestrova::platform
