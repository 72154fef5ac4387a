#include "kestrova/platform/FolderDelete.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

void deleteFolder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // Like setting the attributes to normal first: the folder must be writable to empty it.
    ::chmod(name.constData(), (info.st_mode & 07777) | S_IRWXU);
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            deleteFolder(entry.filePath());
        else
            ::unlink(QFile::encodeName(entry.filePath()).constData());
    }
    ::rmdir(name.constData());
}

} // namespace kestrova::platform
