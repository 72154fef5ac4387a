#include "SystemFiles.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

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
    return ::CreateSymbolicLinkW(native(link).c_str(), native(target).c_str(), flags) != 0;
}

bool makeHardLink(const QString& existing, const QString& link) {
    return ::CreateHardLinkW(native(link).c_str(), native(existing).c_str(), nullptr) != 0;
}

bool underWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

HeldFile::HeldFile(const QString& path) {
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

} // namespace kestrova::testing
