#include "kestrova/cloud/FileSize.h"

#include <QFile>

#include <sys/stat.h>

namespace kestrova::cloud {

qint64 getfilesize(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return S_ISDIR(info.st_mode) ? 0 : qint64(info.st_size);
}

} // namespace kestrova::cloud
