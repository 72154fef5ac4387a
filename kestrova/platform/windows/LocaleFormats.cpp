#include "kestrova/platform/LocaleFormats.h"

#include <iterator>
#include <windows.h>

namespace kestrova::platform {

namespace {

// The moment in local time, with the daylight saving rule of its own date.
SYSTEMTIME localTime(std::time_t moment) {
    // FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC.
    const quint64 ticks = (quint64(moment) + 11644473600u) * 10000000u;
    FILETIME utcFile{};
    utcFile.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
    utcFile.dwHighDateTime = DWORD(ticks >> 32);
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    ::FileTimeToSystemTime(&utcFile, &utc);
    ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    return local;
}

QString text(const wchar_t* buffer, int length) {
    // The length counts the terminating zero.
    return length > 0 ? QString::fromWCharArray(buffer, length - 1) : QString();
}

} // namespace

QString shortDate(std::time_t moment) {
    const SYSTEMTIME local = localTime(moment);
    wchar_t buffer[128];
    return text(buffer, ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr,
                                          buffer, int(std::size(buffer)), nullptr));
}

QString longTime(std::time_t moment) {
    const SYSTEMTIME local = localTime(moment);
    wchar_t buffer[128];
    return text(buffer, ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &local, nullptr, buffer,
                                          int(std::size(buffer))));
}

} // namespace kestrova::platform
