/*
 * Brings a downloaded online backup into the local backup folder. takeDownloadedBackup expects the
 * download at downloadedArchivePath, unpacks it beside itself, and touches the local pair only
 * once both new files are found. A TempFolderRemoval held by the caller clears the same temporary
 * folder when that work ends early, by an absent answer or an exception.
 */
#include "kestrova/cloud/OnlineRestore.h"

#include "kestrova/archive/ZipReader.h"
#include "kestrova/platform/FileMove.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/NameLookup.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

QString onlineTempFolder(const QString& basedir) {
    return platform::resolveIgnoringCase(basedir, u"tempbck"_s);
}

QString downloadedArchivePath(const QString& basedir, const QString& name) {
    return platform::resolveIgnoringCase(onlineTempFolder(basedir), name + u".zip"_s);
}

std::optional<QString> takeDownloadedBackup(const QString& basedir, const QString& name) {
    const QString temp = onlineTempFolder(basedir);
    const QString downloaded = downloadedArchivePath(basedir, name);
    archive::ZipReader(downloaded)
        .extractAll(temp, [](const QString&, const archive::TZipHeader&, qint64) {});
    QFile::remove(downloaded);

    const QString zipName = name + u".zip"_s;
    const QString iniName = zipName + u".ini"_s;
    // The local pair gives way only to a whole one.
    for (const QString& file : {zipName, iniName}) {
        // The files are sought one folder down: for the name "a", a/a.zip and a/a.zip.ini within
        // tempbck.
        if (!QFileInfo(platform::resolveIgnoringCase(temp, name + u'/' + file)).isFile())
            return std::nullopt;
    }

    const QString backup = platform::resolveIgnoringCase(basedir, u"backup"_s);
    // The .ini is removed first here and moved last below, so a stop between the steps leaves an
    // archive without its .ini rather than an .ini alone.
    for (const QString& file : {iniName, zipName}) {
        const QString older = platform::resolveIgnoringCase(backup, file);
        if (QFileInfo(older).isFile())
            QFile::remove(older);
    }
    platform::createFolder(backup);
    for (const QString& file : {zipName, iniName})
        platform::moveFile(platform::resolveIgnoringCase(temp, name + u'/' + file),
                           backup + u'/' + file);
    platform::deleteFolder(temp);
    return backup + u'/' + name;
}

// The folder is looked up now, not at construction, so the object may be made before tempbck
// exists.
TempFolderRemoval::~TempFolderRemoval() {
    platform::deleteFolder(onlineTempFolder(m_basedir));
}

} // namespace kestrova::cloud
