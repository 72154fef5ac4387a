/*
 * Builds the path of a new archive from a folder, a prefix and the clock's date and time; backups
 * and safety copies share one folder and differ only by prefix.
 */
#include "kestrova/archive/ArchiveName.h"

#include "kestrova/platform/LocaleFormats.h"
#include "kestrova/platform/NameLookup.h"

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

std::time_t systemClock() {
    return std::time(nullptr);
}

QString archivePathIn(const QString& folder, QStringView prefix, const Clock& clock) {
    // A slash left in the date would split the file name into folders: 05/03/2024 becomes
    // 05-03-2024.
    const QString date = platform::shortDate(clock()).replace(u'/', u'-');
    // Windows forbids colons in file names, so 14:30:05 becomes 14-30-05.
    const QString time = platform::longTime(clock()).replace(u':', u'-');
    return folder + u'/' + prefix + date + u' ' + time + u".zip"_s;
}

QString makezipname(const QString& basedir, const Clock& clock) {
    return archivePathIn(platform::resolveIgnoringCase(basedir, u"backup"_s), BackupPrefix, clock);
}

QString makesafetyname(const QString& basedir, const Clock& clock) {
    return archivePathIn(platform::resolveIgnoringCase(basedir, u"backup"_s), SafetyCopyPrefix,
                         clock);
}

} // namespace kestrova::archive
