/*
 * Compares a file's access list with the one wanted, full access for the current user and SYSTEM
 * alone, and describes the differences; an empty text means there are none. Entries are judged
 * singly while their SIDs are gathered, then the gathered list is compared as a whole, which also
 * finds missing or repeated entries.
 */
#include "OwnerOnlyAccess.h"

#include <QDir>
#include <QStringList>

#include <memory>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

namespace {

QString sidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        return u"?"_s;
    const QString result = QString::fromWCharArray(text);
    ::LocalFree(text);
    return result;
}

QString currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // The first call has no buffer and serves to learn the size. The SID lies in the same buffer
    // as the TOKEN_USER pointing to it, so the buffer must live until sidText is done.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    const auto buffer = std::make_unique<char[]>(size);
    const bool read = ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
    ::CloseHandle(token);
    return read ? sidText(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid) : QString();
}

} // namespace

QString ownerOnlyAccessFault(const QString& path) {
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status =
        ::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &acl, nullptr, &descriptor);
    if (status != ERROR_SUCCESS)
        return u"no access list read: error %1"_s.arg(status);
    // acl points into the descriptor, so this owner has to outlast the loop over the entries.
    const std::unique_ptr<void, decltype(&::LocalFree)> owner(descriptor, &::LocalFree);
    // A null list grants everything to everyone. An empty one grants nothing, and goes on to fail
    // the comparison at the end.
    if (acl == nullptr)
        return u"no access list: everybody may open it"_s;

    QStringList faults;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(descriptor, &control, &revision))
        faults << u"no control flags read"_s;
    else if ((control & SE_DACL_PROTECTED) == 0 && !underWine())
        faults << u"not protected from inherited entries"_s;

    const QString user = currentUserSid();
    QStringList allowed;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!::GetAce(acl, i, reinterpret_cast<void**>(&header)))
            return u"entry %1 unreadable"_s.arg(i);
        // The cast below fits only plain allowing entries; others, such as denying ones, are
        // reported and passed over.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            faults << u"entry %1 of type %2"_s.arg(i).arg(int(header->AceType));
            continue;
        }
        const auto* entry = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        const QString sid = sidText(PSID(&entry->SidStart));
        if ((header->AceFlags & INHERITED_ACE) != 0)
            faults << u"entry for %1 inherited"_s.arg(sid);
        if (sid != user && sid != u"S-1-5-18")
            faults << u"%1 allowed 0x%2"_s.arg(sid).arg(entry->Mask, 0, 16);
        else if ((entry->Mask & FILE_ALL_ACCESS) != FILE_ALL_ACCESS)
            faults << u"%1 allowed only 0x%2"_s.arg(sid).arg(entry->Mask, 0, 16);
        allowed << sid;
    }
    // Sorting makes the order of entries irrelevant, but repeats still count: user, user, SYSTEM
    // is three entries against two and gives a fault.
    allowed.sort();
    QStringList expected{user, u"S-1-5-18"_s};
    expected.sort();
    if (allowed != expected)
        faults << u"allowed %1, not the user (%2) and SYSTEM"_s.arg(allowed.join(u", "), user);
    return faults.join(u"; ");
}

} // namespace kestrova::testing
