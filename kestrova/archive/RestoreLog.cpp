/*
 * Joins the skipped entries into one text and leaves the file to writeReasonList, whose removal of
 * an old list needs the empty text that no entries give. A platform::Error ends here and does not
 * reach the caller.
 */
#include "kestrova/archive/RestoreLog.h"

#include "kestrova/archive/ReasonList.h"
#include "kestrova/platform/Error.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

QString restoreLogPath(const QString& archivePath) {
    return archivePath + u".restauration.log"_s;
}

void writeRestoreLog(const QString& archivePath, const std::vector<SkippedEntry>& skipped) {
    QString lines;
    // One line reads "name : reason", with the separators of the platform it runs on.
    for (const SkippedEntry& entry : skipped)
        lines += QDir::toNativeSeparators(entry.name) + u" : "_s + entry.reason + u"\r\n"_s;
    const QString path = restoreLogPath(archivePath);
    try {
        writeReasonList(path, lines);
    } catch (const platform::Error&) {
        QFile::remove(path); // a list cut short would say less than the text
    }
}

} // namespace kestrova::archive
