#include "kestrova/platform/FileLock.h"

#include "kestrova/platform/Error.h"

#include <cerrno>
#include <sys/file.h>

namespace kestrova::platform {

// flock, not fcntl: two opens of the file by one process conflict too, as two windows would.
FileLock::FileLock(const QString& path) {
    try {
        File file(path, File::Mode::Rewrite);
        int result = 0;
        do {
            result = ::flock(file.handle(), LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result == 0)
            m_file.emplace(std::move(file));
    } catch (const Error&) {
        // No file, no lock: as when another holds it.
    }
}

} // namespace kestrova::platform
