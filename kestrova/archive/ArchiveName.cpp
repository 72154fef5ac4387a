/*
 * Builds a dated archive path from a clock the caller can replace.
 */
#include "kestrova/archive/ArchiveName.h"

#include "kestrova/platform/LocaleFormats.h"
#include "kestrova/platform/NameLookup.h"

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

std::time_t systemClock() {
    return std::time(nullptr);
}

QString makezipname(const QString& basedir, const Clock& clock) {
    // A slash left in the date would split the file name into folders.
    const QString date = platform::shortDate(clock()).replace(u'/', u'-');
    // Windows forbids colons in file names: 14:05:09 becomes 14-05-09.
    const QString time = platform::longTime(clock()).replace(u':', u'-');
    return platform::resolveIgnoringCase(basedir, u"backup"_s) + u"/MvBcK "_s + date + u' ' + time +
           u".zip"_s;
}

} // namespace kestrova::archive
