/*
 * Multiplies the blocks an ordinary user may still fill by their size in bytes; -1 means the
 * lookup failed.
 */
#include "kestrova/platform/FreeSpace.h"

#include <QFile>

#include <sys/statvfs.h>

namespace kestrova::platform {

qint64 freeBytes(const QString& path) {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace kestrova::platform
