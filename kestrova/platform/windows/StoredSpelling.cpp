#include "kestrova/platform/NameLookup.h"

#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

// The file system finds the name by its own rule (ignoring letter case) and answers with the
// spelling it stores.
QString storedSpelling(const QString& folder, const QString& name) {
    // A wildcard would make the search a pattern; no stored name holds one.
    if (name.contains(u'*') || name.contains(u'?'))
        return {};
    WIN32_FIND_DATAW data{};
    void* found = ::FindFirstFileExW(windows::WidePath(folder + u'/' + name).get(), FindExInfoBasic,
                                     &data, FindExSearchNameMatch, nullptr, 0);
    if (found == INVALID_HANDLE_VALUE)
        return {};
    ::FindClose(found);
    return windows::nameOf(data);
}

} // namespace kestrova::platform
