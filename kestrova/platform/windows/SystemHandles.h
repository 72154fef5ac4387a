#pragma once

#include <QDir>
#include <QString>

#include <memory>
#include <string_view>
#include <windows.h>

// Small helpers of the Windows implementations: wide paths and owners of the system's handles.
namespace kestrova::platform::windows {

// A path in the form the wide (W) functions take: backslashes, UTF-16, terminated by a zero, and
// the \\?\ form, which lifts the 260-character limit (a data tree may go deeper). That form takes
// the path as it stands, so it is made absolute and clean first.
QString extendedPath(const QString& path);

class WidePath {
public:
    explicit WidePath(const QString& path) : m_native(extendedPath(path)) {}
    const wchar_t* get() const { return reinterpret_cast<const wchar_t*>(m_native.utf16()); }

private:
    QString m_native;
};

// Closes a handle from CreateFileW; INVALID_HANDLE_VALUE is never stored.
struct HandleCloser {
    void operator()(void* handle) const noexcept { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Closes a search from FindFirstFileExW.
struct FindCloser {
    void operator()(void* search) const noexcept { ::FindClose(search); }
};
using UniqueFind = std::unique_ptr<void, FindCloser>;

// Opens path for its attributes and times only; folders too. Empty when it cannot be opened.
inline UniqueHandle openForAttributes(const QString& path) {
    void* handle = ::CreateFileW(WidePath(path).get(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Calls visit with the find data of every entry of folder but "." and "..". Reparse points
// (symbolic links, junctions) are listed as what they are, never followed. False when the folder
// cannot be listed.
template <typename Visit> bool forEachEntry(const QString& folder, Visit visit) {
    WIN32_FIND_DATAW data{};
    void* first = ::FindFirstFileExW(WidePath(folder + u"/*").get(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (first == INVALID_HANDLE_VALUE)
        return false;
    const UniqueFind search(first);
    do {
        const std::wstring_view name(data.cFileName);
        if (name != L"." && name != L"..")
            visit(data);
    } while (::FindNextFileW(search.get(), &data));
    return true;
}

// What SetFileAttributesW accepts; the others (directory, compressed, ...) are the system's.
inline constexpr DWORD SettableAttributes =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL |
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_READONLY |
    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// A FILETIME counts 100-nanosecond ticks from 1 January 1601 (UTC); the Unix epoch is
// 11,644,473,600 seconds later.
inline constexpr qint64 MsecsFrom1601To1970 = 11644473600000;
inline constexpr qint64 TicksPerMillisecond = 10000;

inline FILETIME fileTimeOf(qint64 msecsSinceEpoch) {
    const quint64 ticks = quint64(msecsSinceEpoch + MsecsFrom1601To1970) * TicksPerMillisecond;
    FILETIME result{};
    result.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
    result.dwHighDateTime = DWORD(ticks >> 32);
    return result;
}

inline qint64 msecsSinceEpochOf(qint64 ticks) {
    return ticks / TicksPerMillisecond - MsecsFrom1601To1970;
}

// Which file a handle reaches and its size, as File::Identity gives them; false when the system
// cannot tell.
template <typename Identity> bool identityOf(void* handle, Identity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return true;
}

// MoveFileExW, tried again for a moment while another program holds either file (an antivirus, an
// indexer or Mirovel itself): false with the last error when it still cannot.
bool moveRetrying(const QString& source, const QString& destination, DWORD flags);

inline QString nameOf(const WIN32_FIND_DATAW& data) {
    return QString::fromWCharArray(data.cFileName);
}

inline bool isFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

inline bool isReparsePoint(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace kestrova::platform::windows
