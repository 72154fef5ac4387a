#include "kestrova/platform/FolderCopy.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderCreate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

// The most moved by one call.
constexpr qint64 BufferSize = 1024 * 1024;

// Lets the kernel move the bytes (no trip through this process, a reflink where the file system
// has them); through a buffer where it cannot, as across file systems on older kernels.
void copyBytes(File& in, File& out) {
    for (;;) {
        const ssize_t n =
            ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(BufferSize), 0);
        if (n == 0)
            return;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF)
            break;
        throw Error(errortext::writeFailed(out.path(), errno));
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    for (;;) {
        const qint64 n = in.read(buffer.get(), BufferSize);
        if (n <= 0)
            return;
        out.write(buffer.get(), n);
    }
}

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
    copyBytes(in, out);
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
