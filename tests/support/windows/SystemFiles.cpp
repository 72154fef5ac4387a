/*
 * Makes links and holds files through Win32, and finds out at run time what the system can do.
 * UnopenableFile builds on HeldFile: it writes a file, then keeps a handle that shares nothing, so
 * others cannot open the file while that handle lives.
 */
#include "SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

namespace {

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

bool makeSymbolicLink(const QString& target, const QString& link) {
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // A relative target is read from the link's folder, as the system reads it.
    if (QFileInfo(QFileInfo(link).dir(), target).isDir())
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (!::CreateSymbolicLinkW(native(link).c_str(), native(target).c_str(), flags))
        return false;
    // Wine answers yes and makes nothing: only a reparse point where the link should be counts.
    const DWORD attributes = ::GetFileAttributesW(native(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Tried once per process and remembered. The target is never created, as a dangling link is enough
// for the test.
bool symbolicLinksWork() {
    static const bool work = [] {
        const QTemporaryDir dir;
        return makeSymbolicLink(dir.filePath(u"target"_s), dir.filePath(u"link"_s));
    }();
    return work;
}

// CreateHardLinkW takes the new name first, the reverse of this function's order.
bool makeHardLink(const QString& existing, const QString& link) {
    return ::CreateHardLinkW(native(link).c_str(), native(existing).c_str(), nullptr) != 0;
}

bool underWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

HeldFile::HeldFile(const QString& path) {
    // The zero is the share mode: other attempts to open the file fail until the handle is closed.
    // It also makes this call fail when somebody has the file open already.
    void* handle = ::CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        m_handle = handle;
        m_held = true;
    }
}

HeldFile::~HeldFile() {
    release();
}

void HeldFile::release() {
    if (m_handle)
        ::CloseHandle(m_handle);
    m_handle = nullptr;
    m_held = false;
}

UnopenableFile::UnopenableFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("unopenable") < 0)
        return;
    // Must come before HeldFile, whose exclusive opening would fail against this still open file.
    file.close();
    m_held = std::make_unique<HeldFile>(path);
    m_made = m_held->held();
}

} // namespace kestrova::testing
