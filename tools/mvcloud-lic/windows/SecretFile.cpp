#include "SecretFile.h"

#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/windows/SystemHandles.h"

#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <windows.h>

#include <sddl.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

struct LocalFreer {
    void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

// The current user's security identifier in its text form ("S-1-5-21-..."), or nothing.
QString currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const platform::windows::UniqueHandle tokenOwner(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    const auto buffer = std::make_unique<char[]>(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.get(), size, &size))
        return {};
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text))
        return {};
    const LocalMemory textOwner(text);
    return QString::fromWCharArray(text);
}

// Full access for the current user and SYSTEM, nobody else; protected ("P"), so that nothing of
// the folder's access list is inherited. Empty when the system cannot make it.
LocalMemory ownerOnlyDescriptor() {
    const QString user = currentUserSid();
    if (user.isEmpty())
        return {};
    const QString sddl = u"D:P(A;;FA;;;%1)(A;;FA;;;SY)"_s.arg(user);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            reinterpret_cast<const wchar_t*>(sddl.utf16()), SDDL_REVISION_1, &descriptor, nullptr))
        return {};
    return LocalMemory(descriptor);
}

bool writeAll(HANDLE file, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD piece = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        if (!::WriteFile(file, bytes.constData() + done, piece, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// The file is made with its access list, so that it is never readable by others, not even
// empty: a handle opened in that moment would read what comes later.
bool writeNewFile(const QString& path, const QByteArray& bytes) {
    const LocalMemory descriptor = ownerOnlyDescriptor();
    if (!descriptor)
        return false;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
    HANDLE file = ::CreateFileW(platform::windows::WidePath(path).get(), GENERIC_WRITE, 0,
                                &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    platform::windows::UniqueHandle owner(file);
    if (!writeAll(file, bytes) || !::FlushFileBuffers(file))
        return false;
    return ::CloseHandle(owner.release()) != 0;
}

} // namespace

std::optional<FileFailure> writeOwnerOnlyFile(const QString& path, const QByteArray& bytes) {
    const QString temporary =
        u"%1.%2.tmp"_s.arg(path).arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0'));
    // A rename keeps the file's own access list. Kestrova or a virus scanner may hold the old file
    // for a moment.
    const bool written = writeNewFile(temporary, bytes) &&
                         platform::windows::moveRetrying(
                             temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (written)
        return std::nullopt;
    const int code = platform::errortext::lastSystemError();
    ::DeleteFileW(platform::windows::WidePath(temporary).get());
    return FileFailure{platform::errortext::reason(code), qt_error_string(code)};
}

} // namespace kestrova::tools
