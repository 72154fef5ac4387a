/*
 * Reads, writes and describes one open file through a Win32 handle the object owns; nullptr stands
 * for none. The object counts the position in m_position and passes an offset with each transfer,
 * so readAt and writeAt leave the position alone and read and write move it on. Transfers go
 * through transferAll, in pieces a DWORD can count. A failed open, transfer, query, truncate,
 * flush or close throws an Error with the path; the time and attribute setters and the destructor
 * ignore theirs.
 */
#include "kestrova/platform/File.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/windows/SystemHandles.h"

#include <algorithm>
#include <utility>

namespace kestrova::platform {

namespace {

struct OpenParameters {
    DWORD access;
    DWORD disposition;
};

OpenParameters parametersFor(File::Mode mode) {
    switch (mode) {
    case File::Mode::Read:
        return {GENERIC_READ, OPEN_EXISTING};
    case File::Mode::CreateTruncate:
        // Emptied after opening rather than by CREATE_ALWAYS, which refuses a hidden file.
        return {GENERIC_WRITE, OPEN_ALWAYS};
    case File::Mode::ReadWrite:
        return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING};
    case File::Mode::Append:
        // With no right to write elsewhere, the system puts the bytes at the end whatever offset
        // is given.
        return {FILE_APPEND_DATA, OPEN_ALWAYS};
    case File::Mode::Rewrite:
        return {GENERIC_WRITE, OPEN_ALWAYS};
    }
    return {GENERIC_READ, OPEN_EXISTING};
}

// Readers let other programs read, write, rename and remove (a log being written is still backed
// up, and a file the pipeline still reads can be removed, as on Linux); writers let them read only,
// so nobody changes a file while we write it.
DWORD shareModeFor(File::Mode mode) {
    return mode == File::Mode::Read ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                    : FILE_SHARE_READ;
}

// The largest piece one ReadFile or WriteFile call moves.
constexpr qint64 MaxPiece = 1 << 30;

using FailureText = QString (*)(const QString&, int);

// Moves size bytes at offset by as many calls as needed; stops early only at the end of the file
// (a read of 0 bytes). An offset of -1 writes at the end of the file.
template <typename Call>
qint64 transferAll(qint64 offset, qint64 size, const QString& path, FailureText failed, Call call) {
    qint64 done = 0;
    while (done < size) {
        OVERLAPPED at{};
        // For -1 both halves are 0xFFFFFFFF, which WriteFile takes as the end of the file.
        // Otherwise the position is split: 0x100000005 gives Offset 5 and OffsetHigh 1.
        const quint64 position = offset < 0 ? ~quint64(0) : quint64(offset + done);
        at.Offset = DWORD(position & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD moved = 0;
        // A size of 2.5 GiB goes as 1, 1 and 0.5 GiB.
        const DWORD piece = DWORD(std::min(size - done, MaxPiece));
        if (!call(done, piece, &moved, &at)) {
            const DWORD error = ::GetLastError();
            // A read given an offset at or past the end fails with this code instead of moving 0
            // bytes; it is the normal end, not an error.
            if (error == ERROR_HANDLE_EOF)
                break;
            throw Error(failed(path, int(error)));
        }
        if (moved == 0)
            break;
        done += moved;
    }
    return done;
}

} // namespace

File::File(const QString& path, Mode mode) : m_append(mode == Mode::Append), m_path(path) {
    const OpenParameters open = parametersFor(mode);
    void* handle = ::CreateFileW(windows::WidePath(path).get(), open.access, shareModeFor(mode),
                                 nullptr, open.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Failure is INVALID_HANDLE_VALUE, not null, so it must not reach m_handle, where anything but
    // null counts as open.
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = int(::GetLastError());
        const bool creating =
            mode == Mode::CreateTruncate || mode == Mode::Append || mode == Mode::Rewrite;
        throw Error(creating ? errortext::createFailed(path, error)
                             : errortext::openFailed(path, error));
    }
    // The destructor does not run when a constructor throws, so owner closes the handle if
    // emptying the file fails.
    windows::UniqueHandle owner(handle);
    if (mode == Mode::CreateTruncate) {
        // Zeroed, it asks for an end of file at 0. Rewrite opens the same way but keeps the old
        // contents.
        FILE_END_OF_FILE_INFO empty{};
        if (!::SetFileInformationByHandle(handle, FileEndOfFileInfo, &empty, sizeof empty))
            throw Error(errortext::createFailed(path, int(::GetLastError())));
    }
    m_handle = owner.release();
}

File::~File() {
    if (m_handle)
        ::CloseHandle(m_handle);
}

File::File(File&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_position(other.m_position),
      m_append(other.m_append), m_path(std::move(other.m_path)) {}

File& File::operator=(File&& other) noexcept {
    // Without this check, assigning a file to itself would close the handle and then keep it.
    if (this != &other) {
        if (m_handle)
            ::CloseHandle(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_position = other.m_position;
        m_append = other.m_append;
        m_path = std::move(other.m_path);
    }
    return *this;
}

NativeHandle File::handle() const noexcept {
    return m_handle;
}

qint64 File::read(char* data, qint64 size) {
    const qint64 done = readAt(m_position, data, size);
    // At the end of the file done is less than size, and the position stops there; when readAt
    // throws it does not move.
    m_position += done;
    return done;
}

qint64 File::readAt(qint64 offset, char* data, qint64 size) {
    return transferAll(offset, size, m_path, errortext::readFailed,
                       [&](qint64 done, DWORD piece, DWORD* moved, OVERLAPPED* at) {
                           return ::ReadFile(m_handle, data + done, piece, moved, at);
                       });
}

void File::write(const char* data, qint64 size) {
    if (m_append) {
        writeAt(-1, data, size);
        // The system chose where the bytes went, so the position is taken from the new size.
        m_position = this->size();
        return;
    }
    writeAt(m_position, data, size);
    m_position += size;
}

void File::writeAt(qint64 offset, const char* data, qint64 size) {
    const qint64 done =
        transferAll(offset, size, m_path, errortext::writeFailed,
                    [&](qint64 written, DWORD piece, DWORD* moved, OVERLAPPED* at) {
                        return ::WriteFile(m_handle, data + written, piece, moved, at);
                    });
    // Reached when a call succeeds but moves 0 bytes, which leaves no error code to report.
    if (done < size)
        throw Error(errortext::writeFailed(m_path, ERROR_DISK_FULL));
}

void File::truncate(qint64 size) {
    // Sets the end directly, with no file pointer to move first; m_position stays as it was, even
    // beyond the new end.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!::SetFileInformationByHandle(m_handle, FileEndOfFileInfo, &end, sizeof end))
        throw Error(errortext::writeFailed(m_path, int(::GetLastError())));
}

qint64 File::size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(m_handle, &size))
        throw Error(errortext::readFailed(m_path, int(::GetLastError())));
    return size.QuadPart;
}

File::Status File::status() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(m_handle, &info))
        throw Error(errortext::readFailed(m_path, int(::GetLastError())));
    // A FILETIME holds its 64 bits in two halves: high 1 and low 5 make 4294967301 ticks of 100
    // ns.
    const qint64 ticks = qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
    Status status;
    status.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    status.lastWrite = QDateTime::fromMSecsSinceEpoch(windows::msecsSinceEpochOf(ticks));
    status.attributes = quint32(info.dwFileAttributes);
    return status;
}

File::Identity File::identity() const {
    Identity identity;
    if (!windows::identityOf(m_handle, identity))
        throw Error(errortext::readFailed(m_path, int(::GetLastError())));
    return identity;
}

void File::setLastWriteTime(const QDateTime& time) {
    if (!time.isValid())
        return;
    const FILETIME lastWrite = windows::fileTimeOf(time.toMSecsSinceEpoch());
    ::SetFileTime(m_handle, nullptr, nullptr, &lastWrite);
}

void File::setWindowsAttributes(quint32 bits) {
    const DWORD settable = DWORD(bits) & windows::SettableAttributes;
    // Times left at zero are left as they are.
    FILE_BASIC_INFO basic{};
    // Attributes of 0 would mean no change, so FILE_ATTRIBUTE_NORMAL is what clears them all.
    basic.FileAttributes = settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(m_handle, FileBasicInfo, &basic, sizeof basic);
}

void File::flushToDisk() {
    if (!::FlushFileBuffers(m_handle))
        throw Error(errortext::writeFailed(m_path, int(::GetLastError())));
}

void File::close() {
    if (!m_handle)
        return;
    // Cleared first, so the destructor cannot close it a second time, even after a failure here.
    void* handle = std::exchange(m_handle, nullptr);
    if (!::CloseHandle(handle))
        throw Error(errortext::writeFailed(m_path, int(::GetLastError())));
}

} // namespace kestrova::platform
