#include "kestrova/platform/FolderDelete.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

// Names as the system gives them, decodable or not, and their kinds from the listing itself:
// nothing is asked of each entry but its removal.
void deleteTree(const QByteArray& folder, mode_t mode) {
    // Like setting the attributes to normal first: the folder must be writable to empty it.
    if ((mode & S_IRWXU) != S_IRWXU)
        ::chmod(folder.constData(), (mode & 07777) | S_IRWXU);
    if (const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
        dir) {
        const int fd = ::dirfd(dir.get());
        while (const dirent* entry = ::readdir(dir.get())) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            unsigned char type = entry->d_type;
            struct stat info {};
            if (type == DT_UNKNOWN || type == DT_DIR) {
                if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_DIR)
                deleteTree(folder + '/' + name, info.st_mode);
            else
                ::unlinkat(fd, entry->d_name, 0);
        }
    }
    ::rmdir(folder.constData());
}

} // namespace

void deleteFolder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    deleteTree(name, info.st_mode);
}

} // namespace kestrova::platform
