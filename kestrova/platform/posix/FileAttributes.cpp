/*
 * Answers by path much of what File answers for an open file, asking the system afresh each time.
 * Links are followed, except by isLinkOrJunction. Nothing here throws for a path the system
 * refuses: the queries return 0, -1, nothing or false, and the setters leave the file as it is.
 */
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/posix/WriteTimes.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace kestrova::platform {

quint32 windowsAttributes(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // A folder gets Directory alone, whatever its permissions or name.
    if (S_ISDIR(info.st_mode))
        return attribute::Directory;
    quint32 bits = attribute::Archive;
    if ((info.st_mode & S_IWUSR) == 0)
        bits |= attribute::ReadOnly;
    if (QFileInfo(path).fileName().startsWith(u'.'))
        bits |= attribute::Hidden;
    return bits;
}

void setWindowsAttributes(const QString& path, quint32 bits) {
    if ((bits & attribute::ReadOnly) == 0)
        return; // the other bits have no counterpart here: nothing to ask the system
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return;
    ::chmod(name.constData(), info.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
}

qint64 fileSize(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // A folder counts as 0 bytes, which sets it apart from the -1 of a failed lookup.
    return S_ISDIR(info.st_mode) ? 0 : qint64(info.st_size);
}

std::optional<File::Identity> fileIdentity(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return File::Identity{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size)};
}

bool isLinkOrJunction(const QString& path) {
    struct stat info {};
    // lstat looks at the link itself, so one whose target is gone still counts.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

void setLastWriteTime(const QString& path, const QDateTime& time) {
    // lastWriteOnly needs a valid time.
    if (!time.isValid())
        return;
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), posix::lastWriteOnly(time).data(),
                0);
}

} // namespace kestrova::platform
