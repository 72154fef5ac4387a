#include "kestrova/platform/FolderCopySystem.h"

#include "kestrova/platform/File.h"

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

// The most moved by one call.
constexpr qint64 BufferSize = 1024 * 1024;

// Lets the kernel move the bytes (no trip through this process, a reflink where the file system
// has them). Where it cannot (across file systems on older kernels, a failure), the bytes go on
// through a buffer from where they stopped, and a real failure is met there and reported against
// the file that caused it.
void copyBytes(File& in, File& out) {
    for (;;) {
        const ssize_t n =
            ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(BufferSize), 0);
        if (n == 0)
            return;
        if (n < 0 && errno != EINTR)
            break;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    for (;;) {
        const qint64 n = in.read(buffer.get(), BufferSize);
        if (n <= 0)
            return;
        out.write(buffer.get(), n);
    }
}

} // namespace

void copyContents(File& in, File& out) {
    struct stat info {};
    ::fstat(in.handle(), &info);
    copyBytes(in, out);
    ::fchmod(out.handle(), info.st_mode & 07777);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(out.handle(), times);
}

} // namespace kestrova::platform
