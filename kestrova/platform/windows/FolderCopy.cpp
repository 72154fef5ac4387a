#include "kestrova/platform/FolderCopySystem.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/windows/SystemHandles.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace kestrova::platform {

namespace {

constexpr qint64 BufferSize = 256 * 1024;

// The attributes a file may be given (FILE_BASIC_INFO takes 0 as "leave them").
constexpr DWORD FileAttributesKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

} // namespace

CopiedContents copyContents(File& in, const QString& destination, std::optional<File>& out,
                            const std::function<bool(qint64 size)>& keep, bool writeKept,
                            QByteArray& kept) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(in.handle(), FileBasicInfo, &info, sizeof info))
        throw Error(errortext::readFailed(in.path(), int(::GetLastError())));
    info.ChangeTime.QuadPart = 0;
    info.FileAttributes &= FileAttributesKept;
    const bool keeping = keep && keep(in.size());
    if (keeping) {
        // One byte more than the size tells the end; a file that grows meanwhile is read on.
        qint64 done = 0;
        kept.resize(in.size() + 1);
        while ((done += in.read(kept.data() + done, kept.size() - done)) == kept.size())
            kept.resize(done * 2);
        kept.resize(done);
        if (!writeKept) {
            // What a copy given these times and attributes would tell: a new file is marked for
            // archiving when it is given no attributes (0 leaves them).
            File::Status status;
            status.size = kept.size();
            status.lastWrite = QDateTime::fromMSecsSinceEpoch(
                windows::msecsSinceEpochOf(info.LastWriteTime.QuadPart));
            status.attributes =
                info.FileAttributes != 0 ? quint32(info.FileAttributes) : FILE_ATTRIBUTE_ARCHIVE;
            return {status, true};
        }
        out.emplace(destination, File::Mode::CreateTruncate);
        out->write(kept.constData(), kept.size());
    } else {
        out.emplace(destination, File::Mode::CreateTruncate);
        std::vector<char> buffer(BufferSize);
        for (;;) {
            const qint64 n = in.read(buffer.data(), BufferSize);
            if (n <= 0)
                break;
            out->write(buffer.data(), n);
        }
    }
    // Creation, last-access and last-write times and the attributes, through the open handle:
    // read-only too, which would refuse the writes above if it were set first.
    ::SetFileInformationByHandle(out->handle(), FileBasicInfo, &info, sizeof info);
    return {out->status(), keeping};
}

} // namespace kestrova::platform
