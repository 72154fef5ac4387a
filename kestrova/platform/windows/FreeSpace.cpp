/*
 * Asks how many bytes the caller may still use on the path's volume, quotas included; -1 on
 * failure.
 */
#include "kestrova/platform/FreeSpace.h"

#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

qint64 freeBytes(const QString& path) {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(windows::WidePath(path).get(), &available, nullptr, nullptr))
        return -1;
    return qint64(available.QuadPart);
}

} // namespace kestrova::platform
