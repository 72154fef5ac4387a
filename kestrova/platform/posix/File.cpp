/*
 * Reads, writes and describes one open file through a descriptor the object owns; -1 stands for
 * none. read and write move the descriptor's own position, while readAt and writeAt name an offset
 * and leave it alone. These four go through transferAll, so a read ends short only at the end of
 * the file and a write is complete or throws. A failed open, query, truncate, flush or close
 * throws an Error too, but the time and attribute setters and the destructor ignore theirs.
 */
#include "kestrova/platform/File.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/posix/FileStatus.h"
#include "kestrova/platform/posix/WriteTimes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrova::platform {

namespace {

// Only CreateTruncate empties a file: Rewrite keeps its contents until they are overwritten, and
// Read and ReadWrite need the file to exist.
int flagsFor(File::Mode mode) {
    switch (mode) {
    case File::Mode::Read:
        return O_RDONLY;
    case File::Mode::CreateTruncate:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case File::Mode::ReadWrite:
        return O_RDWR;
    case File::Mode::Append:
        return O_WRONLY | O_CREAT | O_APPEND;
    case File::Mode::Rewrite:
        return O_WRONLY | O_CREAT;
    }
    return O_RDONLY;
}

using FailureText = QString (*)(const QString&, int);

// Repeats a partial transfer until size bytes are done or the system reports the end (0); call
// gets the bytes done so far and returns what the system call returned.
template <typename Call>
qint64 transferAll(qint64 size, const QString& path, FailureText failed, Call call) {
    // With size 10 and a first call that moves 4 bytes, done is 4 and the next call asks for 6 at
    // data + 4.
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = call(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error(failed(path, errno));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

File::File(const QString& path, Mode mode) : m_path(path) {
    const QByteArray name = QFile::encodeName(path);
    do {
        m_fd = ::open(name.constData(), flagsFor(mode) | O_CLOEXEC, 0666);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        const int error = errno;
        const bool creating =
            mode == Mode::CreateTruncate || mode == Mode::Append || mode == Mode::Rewrite;
        throw Error(creating ? errortext::createFailed(path, error)
                             : errortext::openFailed(path, error));
    }
}

File::~File() {
    if (m_fd >= 0)
        ::close(m_fd);
}

File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

NativeHandle File::handle() const noexcept {
    return m_fd;
}

qint64 File::read(char* data, qint64 size) {
    return transferAll(size, m_path, errortext::readFailed,
                       [&](qint64 done) { return ::read(m_fd, data + done, size_t(size - done)); });
}

qint64 File::readAt(qint64 offset, char* data, qint64 size) {
    return transferAll(size, m_path, errortext::readFailed, [&](qint64 done) {
        return ::pread(m_fd, data + done, size_t(size - done), off_t(offset + done));
    });
}

void File::write(const char* data, qint64 size) {
    const qint64 done = transferAll(size, m_path, errortext::writeFailed, [&](qint64 written) {
        return ::write(m_fd, data + written, size_t(size - written));
    });
    // A write that moves 0 bytes sets no errno, so the shortfall is reported as a full disk.
    if (done < size)
        throw Error(errortext::writeFailed(m_path, ENOSPC));
}

void File::writeAt(qint64 offset, const char* data, qint64 size) {
    const qint64 done = transferAll(size, m_path, errortext::writeFailed, [&](qint64 written) {
        return ::pwrite(m_fd, data + written, size_t(size - written), off_t(offset + written));
    });
    if (done < size)
        throw Error(errortext::writeFailed(m_path, ENOSPC));
}

// A size beyond the end fills the gap with zeros; the position used by read and write stays where
// it was.
void File::truncate(qint64 size) {
    if (::ftruncate(m_fd, off_t(size)) != 0)
        throw Error(errortext::writeFailed(m_path, errno));
}

qint64 File::size() const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        throw Error(errortext::readFailed(m_path, errno));
    return info.st_size;
}

File::Status statusOf(const struct stat& info, const QString& path) {
    File::Status status;
    status.size = info.st_size;
    // Cut to milliseconds: 5 s and 123456789 ns give 5123.
    status.lastWrite = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                                      info.st_mtim.tv_nsec / 1000000);
    status.attributes = attribute::Archive;
    // Only the owner's write bit counts: 0464 is read-only even though the group may write.
    if ((info.st_mode & S_IWUSR) == 0)
        status.attributes |= attribute::ReadOnly;
    if (path.section(u'/', -1).startsWith(u'.'))
        status.attributes |= attribute::Hidden;
    return status;
}

File::Status File::status() const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        throw Error(errortext::readFailed(m_path, errno));
    return statusOf(info, m_path);
}

File::Identity File::identity() const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        throw Error(errortext::readFailed(m_path, errno));
    // The size is part of the identity, so a file that grows gives another one.
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size)};
}

void File::setLastWriteTime(const QDateTime& time) {
    if (!time.isValid())
        return;
    ::futimens(m_fd, posix::lastWriteOnly(time).data());
}

void File::setWindowsAttributes(quint32 bits) {
    if ((bits & attribute::ReadOnly) == 0)
        return; // the other bits have no counterpart here: nothing to ask the system
    // The mode is read first because fchmod sets all permission bits: 0644 must become 0444.
    // Folders are left alone, since without write permission no entry could be added or removed.
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || S_ISDIR(info.st_mode))
        return;
    ::fchmod(m_fd, info.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
}

void File::flushToDisk() {
    int result = 0;
    do {
        // fdatasync writes the data and what is needed to read it back, such as the size, but may
        // leave out the times.
        result = ::fdatasync(m_fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throw Error(errortext::writeFailed(m_path, errno));
}

void File::close() {
    if (m_fd < 0)
        return;
    // Given up before the call, so the destructor cannot close the number again after it went to
    // another file. An interrupted close is not repeated, as Linux has released the descriptor by
    // then.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        throw Error(errortext::writeFailed(m_path, errno));
}

} // namespace kestrova::platform
