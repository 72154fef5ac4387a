/*
 * Thins out old safety copies: it lists the archives with the safety prefix, sorts them newest
 * first and deletes those past the first SafetyCopiesKept, with their companion files. A missing
 * backup folder gives an empty list and nothing happens.
 */
#include "kestrova/archive/SafetyCopyRetention.h"

#include "kestrova/archive/ArchiveName.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/platform/NameLookup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

void keepNewestSafetyCopies(const QString& basedir, const QString& restoredArchive) {
    const QDir folder(platform::resolveIgnoringCase(basedir, u"backup"_s));
    QFileInfoList copies;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = file.fileName();
        if (name.startsWith(SafetyCopyPrefix, Qt::CaseInsensitive) &&
            name.endsWith(u".zip"_s, Qt::CaseInsensitive))
            copies << file;
    }
    std::sort(copies.begin(), copies.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime aTime = a.lastModified(), bTime = b.lastModified();
        // Names break a tie between equal times, so the order does not depend on how the folder
        // was listed.
        return aTime != bTime ? aTime > bTime : a.fileName() > b.fileName();
    });
    const QFileInfo restored(restoredArchive);
    // With five copies, indexes 3 and 4 are up for removal.
    for (qsizetype i = SafetyCopiesKept; i < copies.size(); ++i) {
        const QString archive = copies[i].filePath();
        // Skipped without another going in its place, so four copies can remain.
        if (copies[i] == restored)
            continue;
        // The archive goes last: if the removal is cut short, it is still there for the next run
        // to find, which then removes the rest.
        for (const QString& path : {sidecarPath(archive), leftOutLogPath(archive), archive})
            QFile::remove(path);
    }
}

} // namespace kestrova::archive
