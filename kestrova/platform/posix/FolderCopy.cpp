#include "kestrova/platform/FolderCopySystem.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/posix/FileStatus.h"

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

// The most moved by one call.
constexpr qint64 BufferSize = 1024 * 1024;

// Lets the kernel move the bytes (no trip through this process, a reflink where the file system
// has them), to the end of the file. Where it cannot (across file systems on older kernels, a
// failure), the bytes go on through a buffer from where they stopped, and a real failure is met
// there and reported against the file that caused it. Returns the bytes copied.
qint64 copyBytes(File& in, File& out) {
    qint64 copied = 0;
    for (;;) {
        const ssize_t n =
            ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(BufferSize), 0);
        if (n == 0)
            return copied;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        copied += n;
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    for (;;) {
        const qint64 n = in.read(buffer.get(), BufferSize);
        if (n <= 0)
            return copied;
        out.write(buffer.get(), n);
        copied += n;
    }
}

// Reads the whole file into kept: one call for a file that does not change meanwhile (asking one
// byte more than its size tells the end), more for one that grows.
void readWhole(File& in, qint64 size, QByteArray& kept) {
    kept.resize(size + 1);
    ssize_t n = 0;
    do {
        n = ::read(in.handle(), kept.data(), std::size_t(size + 1));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw Error(errortext::readFailed(in.path(), errno));
    qint64 done = n;
    while (done == kept.size()) {
        kept.resize(done * 2);
        done += in.read(kept.data() + done, kept.size() - done);
    }
    kept.resize(done);
}

} // namespace

CopiedContents copyContents(File& in, const QString& destination, std::optional<File>& out,
                            const std::function<bool(qint64 size)>& keep, bool writeKept,
                            QByteArray& kept) {
    struct stat info {};
    ::fstat(in.handle(), &info);
    CopiedContents copied;
    copied.kept = keep && keep(qint64(info.st_size));
    qint64 size = 0;
    if (copied.kept) {
        readWhole(in, qint64(info.st_size), kept);
        info.st_size = off_t(kept.size());
        if (!writeKept) {
            // What a copy given the permissions and times of in would tell.
            copied.status = statusOf(info, destination);
            return copied;
        }
        out.emplace(destination, File::Mode::CreateTruncate);
        out->write(kept.constData(), kept.size());
        size = kept.size();
    } else {
        out.emplace(destination, File::Mode::CreateTruncate);
        size = copyBytes(in, *out);
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    const bool given =
        ::fchmod(out->handle(), info.st_mode & 07777) == 0 && ::futimens(out->handle(), times) == 0;
    // The copy has the size written and, once given, the permissions and times of in: no need to
    // ask the system again.
    info.st_size = off_t(size);
    copied.status = given ? statusOf(info, out->path()) : out->status();
    return copied;
}

} // namespace kestrova::platform
