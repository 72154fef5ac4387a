/*
 * Pushes names and data out of the system's cache by opening what the path names just long enough
 * to sync it; failures are thrown as Error with that path.
 */
#include "kestrova/platform/Durability.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

int openForFlush(const QString& path, int flags) {
    int fd = -1;
    do {
        // An open interrupted by a signal is repeated; O_CLOEXEC keeps the descriptor out of
        // started programs.
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw Error(errortext::writeFailed(path, errno));
    return fd;
}

} // namespace

void flushFolder(const QString& folder) {
    const int fd = openForFlush(folder, O_RDONLY | O_DIRECTORY);
    const int result = ::fsync(fd);
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd);
    // A file system that keeps no folder state of its own (EINVAL) has nothing to flush.
    if (result != 0 && error != EINVAL)
        throw Error(errortext::writeFailed(folder, error));
}

void flushFileSystemOf(const QString& path) {
#ifdef __linux__
    const int fd = openForFlush(path, O_RDONLY);
    // One call covers the whole file system holding path, whichever file was opened.
    const int result = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw Error(errortext::writeFailed(path, error));
#else
    Q_UNUSED(path);
    ::sync();
#endif
}

} // namespace kestrova::platform
