#include "kestrova/platform/FileLock.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

// A byte-range lock on the first byte: released with the handle, a crash included.
FileLock::FileLock(const QString& path) {
    try {
        File file(path, File::Mode::Rewrite);
        OVERLAPPED at{};
        if (::LockFileEx(file.handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                         0, &at))
            m_file.emplace(std::move(file));
    } catch (const Error&) {
        // No file, no lock: as when another holds it.
    }
}

} // namespace kestrova::platform
