#include "kestrova/platform/FolderCopySystem.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/windows/SystemHandles.h"

#include <vector>

namespace kestrova::platform {

namespace {

constexpr qint64 BufferSize = 256 * 1024;

// The attributes a file may be given (FILE_BASIC_INFO takes 0 as "leave them").
constexpr DWORD FileAttributesKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

} // namespace

void copyContents(File& in, File& out) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(in.handle(), FileBasicInfo, &info, sizeof info))
        throw Error(errortext::readFailed(in.path(), int(::GetLastError())));
    std::vector<char> buffer(BufferSize);
    for (;;) {
        const qint64 n = in.read(buffer.data(), BufferSize);
        if (n <= 0)
            break;
        out.write(buffer.data(), n);
    }
    // Creation, last-access and last-write times and the attributes, through the open handle:
    // read-only too, which would refuse the writes above if it were set first.
    info.ChangeTime.QuadPart = 0;
    info.FileAttributes &= FileAttributesKept;
    ::SetFileInformationByHandle(out.handle(), FileBasicInfo, &info, sizeof info);
}

} // namespace kestrova::platform
