#include "kestrova/platform/FileMove.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace kestrova::platform {

namespace {

// Moves source, a folder or else a file, as the system's move would: never over what is there.
void move(const QString& source, const QString& destination, bool folder) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    struct stat info {};
    int error = 0;
    if (::lstat(from.constData(), &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode) != folder)
        error = folder ? ENOTDIR : EISDIR;
    // rename() would replace an existing destination; the system's move refuses to.
    else if (::lstat(to.constData(), &info) == 0)
        error = EEXIST;
    else if (::rename(from.constData(), to.constData()) != 0)
        error = errno;
    if (error != 0)
        throw Error(errortext::moveFailed(QDir::toNativeSeparators(source), error));
}

} // namespace

void moveFile(const QString& source, const QString& destination) {
    move(source, destination, false);
}

void moveFolder(const QString& source, const QString& destination) {
    move(source, destination, true);
}

} // namespace kestrova::platform
