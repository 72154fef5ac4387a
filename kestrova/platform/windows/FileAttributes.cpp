/*
 * Reads and changes what Windows records about a path: attribute bits, size, identity and
 * last-write time. Each function reaches the path anew and keeps nothing between calls. The
 * readers tell failure by their result (0, -1, false or nullopt), while the two setters report
 * nothing.
 */
#include "kestrova/platform/FileAttributes.h"

#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

quint32 windowsAttributes(const QString& path) {
    const DWORD bits = ::GetFileAttributesW(windows::WidePath(path).get());
    return bits == INVALID_FILE_ATTRIBUTES ? 0 : quint32(bits);
}

void setWindowsAttributes(const QString& path, quint32 bits) {
    // Bits the system keeps to itself are dropped: 0x11 (directory, read-only) becomes 0x01. With
    // none left, FILE_ATTRIBUTE_NORMAL is passed, which clears the settable ones.
    const DWORD settable = DWORD(bits) & windows::SettableAttributes;
    ::SetFileAttributesW(windows::WidePath(path).get(),
                         settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL);
}

qint64 fileSize(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(windows::WidePath(path).get(), GetFileExInfoStandard, &data))
        return -1;
    if (windows::isFolder(data.dwFileAttributes))
        return 0;
    // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 5
    // give 4294967301.
    return qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

bool isLinkOrJunction(const QString& path) {
    const DWORD attributes = ::GetFileAttributesW(windows::WidePath(path).get());
    return attributes != INVALID_FILE_ATTRIBUTES && windows::isReparsePoint(attributes);
}

std::optional<File::Identity> fileIdentity(const QString& path) {
    // No access asked: the handle only answers what file it is; folders open too.
    void* handle = ::CreateFileW(windows::WidePath(path).get(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Owned only after the check above, as INVALID_HANDLE_VALUE is not null and would be closed
    // too.
    const windows::UniqueHandle owner(handle);
    File::Identity identity;
    if (!windows::identityOf(handle, identity))
        return std::nullopt;
    return identity;
}

void setLastWriteTime(const QString& path, const QDateTime& time) {
    if (!time.isValid())
        return;
    const windows::UniqueHandle file = windows::openForAttributes(path);
    if (!file)
        return;
    const FILETIME lastWrite = windows::fileTimeOf(time.toMSecsSinceEpoch());
    ::SetFileTime(file.get(), nullptr, nullptr, &lastWrite);
}

} // namespace kestrova::platform
