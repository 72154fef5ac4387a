#include "kestrova/platform/StagedFile.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/FileReplace.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

// Gives the unnamed file open as fd the name path: through the descriptor itself, which newer
// systems grant to the program that opened it and older ones to the administrator alone; else
// through /proc, as any user may, at the cost of looking up its path.
int linkUnnamed(int fd, const QByteArray& path) {
    if (::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return -1;
    const QByteArray open = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, open.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW);
}

// The temporary name in target's folder, made in one piece: a restore makes one for each file.
QString temporaryPath(const QString& target, const QString& temporaryName) {
    const QStringView folder = QStringView(target).first(target.lastIndexOf(u'/') + 1);
    QString path;
    path.reserve(folder.size() + temporaryName.size());
    path.append(folder).append(temporaryName);
    return path;
}

} // namespace

StagedFile::StagedFile(const QString& target, const QString& temporaryName, Naming naming)
    : m_target(target),
      m_temporary(naming == Naming::Target ? target : temporaryPath(target, temporaryName)),
      m_naming(naming) {
#ifdef O_TMPFILE
    if (naming == Naming::NoneWherePossible) {
        QByteArray folder = QFile::encodeName(m_temporary);
        folder.truncate(folder.lastIndexOf('/') + 1);
        int fd = -1;
        do {
            fd = ::open(folder.isEmpty() ? "." : folder.constData(),
                        O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            m_file.emplace(fd, m_temporary);
            m_named = false;
            return;
        }
        // A file system with no unnamed files, or a folder that takes no file: the named file
        // below says which.
    }
#else
    (void)naming;
#endif
    m_file.emplace(m_temporary, File::Mode::CreateTruncate);
}

StagedFile::~StagedFile() {
    if (!m_file)
        return;
    try {
        m_file->close();
    } catch (const Error&) {
        // The file goes anyway.
    }
    if (m_named)
        ::unlink(QFile::encodeName(m_temporary).constData());
}

std::optional<QString> StagedFile::putInPlace() {
    const auto moveFailed = [&] {
        return errortext::moveFailed(QDir::toNativeSeparators(m_temporary), errno);
    };
    if (m_naming == Naming::Target) {
        m_file->close(); // when that fails, the file goes with the staged file
        m_file.reset();
        return std::nullopt;
    }
    if (!m_named) {
        if (linkUnnamed(m_file->handle(), QFile::encodeName(m_target)) == 0) {
            File file = std::move(*m_file);
            m_file.reset(); // under the target's name now, whatever the close says
            file.close();
            return std::nullopt;
        }
        if (errno != EEXIST)
            return moveFailed();
        // A file to replace in one step, or a folder in the way: renamed, from the temporary name.
        const QByteArray temporary = QFile::encodeName(m_temporary);
        ::unlink(temporary.constData()); // a leftover of a crash
        if (linkUnnamed(m_file->handle(), temporary) != 0)
            return moveFailed();
        m_named = true;
    }
    m_file->close();
    m_file.reset();
    try {
        replaceFile(m_temporary, m_target);
    } catch (const Error& error) {
        ::unlink(QFile::encodeName(m_temporary).constData());
        return error.message();
    }
    return std::nullopt;
}

} // namespace kestrova::platform
