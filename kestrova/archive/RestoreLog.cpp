#include "kestrova/archive/RestoreLog.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

QString restoreLogPath(const QString& archivePath) {
    return archivePath + u".restauration.log"_s;
}

void writeRestoreLog(const QString& archivePath, const std::vector<SkippedEntry>& skipped) {
    const QString path = restoreLogPath(archivePath);
    if (skipped.empty()) {
        QFile::remove(path); // an earlier run's list would no longer be true
        return;
    }
    QString text;
    for (const SkippedEntry& entry : skipped)
        text += QDir::toNativeSeparators(entry.name) + u" : "_s + entry.reason + u"\r\n"_s;
    const QByteArray bytes = text.toUtf8();
    try {
        platform::File log(path, platform::File::Mode::CreateTruncate);
        log.write(bytes.constData(), bytes.size());
        log.close();
    } catch (const platform::Error&) {
        QFile::remove(path); // a list cut short would say less than the text
    }
}

} // namespace kestrova::archive
