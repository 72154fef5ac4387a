/*
 * Makes links and holds files open through plain POSIX calls, with constant answers where the
 * platform leaves no doubt.
 */
#include "SystemFiles.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace kestrova::testing {

bool makeSymbolicLink(const QString& target, const QString& link) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}

bool symbolicLinksWork() {
    return true;
}

bool makeHardLink(const QString& existing, const QString& link) {
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) ==
           0;
}

bool underWine() {
    return false;
}

HeldFile::HeldFile(const QString& path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR)), m_held(m_fd >= 0) {}

HeldFile::~HeldFile() {
    release();
}

// Clearing the descriptor lets the destructor follow an explicit release without closing a number
// that may by then belong to another file.
void HeldFile::release() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_held = false;
}

// A link that names itself never resolves, so opening it fails even for root.
UnopenableFile::UnopenableFile(const QString& path) : m_made(makeSymbolicLink(path, path)) {}

} // namespace kestrova::testing
