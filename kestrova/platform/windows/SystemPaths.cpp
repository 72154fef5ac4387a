/*
 * Holds the path conversion behind every WidePath and the move that waits out other programs. The
 * move builds both wide paths once and uses them for all its tries.
 */
#include "kestrova/platform/windows/SystemHandles.h"

#include <QFileInfo>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::platform::windows {

QString extendedPath(const QString& path) {
    if (path.isEmpty())
        return path;
    const QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(u"\\\\?\\"_s) || native.startsWith(u"\\\\.\\"_s))
        return native;
    const QString absolute =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // A share keeps its name after the prefix: \\server\share\a becomes \\?\UNC\server\share\a,
    // while C:/a/../b becomes \\?\C:\b below.
    if (absolute.startsWith(u"\\\\"_s))
        return u"\\\\?\\UNC\\"_s + absolute.mid(2);
    return u"\\\\?\\"_s + absolute;
}

bool moveRetrying(const QString& source, const QString& destination, DWORD flags) {
    // About half a second in all: long enough for a scan to let go, short enough to say so soon.
    constexpr int Tries = 6;
    constexpr int PauseMs = 100;
    const WidePath from(source);
    const WidePath to(destination);
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(from.get(), to.get(), flags))
            return true;
        const DWORD error = ::GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          error == ERROR_ACCESS_DENIED;
        // Other errors end the loop at once. The sixth try is not followed by a pause, so the
        // waits add up to 500 ms. Callers read the code with GetLastError.
        if (!held || attempt == Tries) {
            ::SetLastError(error);
            return false;
        }
        QThread::msleep(PauseMs);
    }
}

} // namespace kestrova::platform::windows
