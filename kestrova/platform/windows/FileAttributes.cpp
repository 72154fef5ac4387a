#include "kestrova/platform/FileAttributes.h"

#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

namespace {

// What SetFileAttributesW accepts; the others (directory, compressed, ...) are the system's.
constexpr DWORD Settable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_TEMPORARY;

// FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC.
constexpr qint64 MsecsFrom1601To1970 = 11644473600000;

FILETIME fileTimeOf(const QDateTime& time) {
    const quint64 ticks = quint64(time.toMSecsSinceEpoch() + MsecsFrom1601To1970) * 10000u;
    FILETIME result{};
    result.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
    result.dwHighDateTime = DWORD(ticks >> 32);
    return result;
}

} // namespace

quint32 windowsAttributes(const QString& path) {
    const DWORD bits = ::GetFileAttributesW(windows::WidePath(path).get());
    return bits == INVALID_FILE_ATTRIBUTES ? 0 : quint32(bits);
}

void setWindowsAttributes(const QString& path, quint32 bits) {
    const DWORD settable = DWORD(bits) & Settable;
    ::SetFileAttributesW(windows::WidePath(path).get(),
                         settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL);
}

qint64 fileSize(const QString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(windows::WidePath(path).get(), GetFileExInfoStandard, &data))
        return -1;
    if (windows::isFolder(data.dwFileAttributes))
        return 0;
    return qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

void setLastWriteTime(const QString& path, const QDateTime& time) {
    if (!time.isValid())
        return;
    const windows::UniqueHandle file = windows::openForAttributes(path);
    if (!file)
        return;
    const FILETIME lastWrite = fileTimeOf(time);
    ::SetFileTime(file.get(), nullptr, nullptr, &lastWrite);
}

} // namespace kestrova::platform
