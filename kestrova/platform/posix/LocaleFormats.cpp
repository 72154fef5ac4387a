#include "kestrova/platform/LocaleFormats.h"

#include <langinfo.h>

namespace kestrova::platform {

namespace {

// The C library's formats of the current locale (set from the user's environment at start-up).
QString format(std::time_t moment, nl_item item) {
    struct tm local {};
    localtime_r(&moment, &local);
    char text[128];
    const size_t n = std::strftime(text, sizeof text, nl_langinfo(item), &local);
    return QString::fromLocal8Bit(text, qsizetype(n));
}

} // namespace

QString shortDate(std::time_t moment) {
    return format(moment, D_FMT);
}

QString longTime(std::time_t moment) {
    return format(moment, T_FMT);
}

} // namespace kestrova::platform
