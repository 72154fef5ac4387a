#include "kestrova/cloud/DownloadedBackup.h"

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

QString downloadFolder(const QString& basedir, const QString& name) {
    return platform::resolveIgnoringCase(onlineTempFolder(basedir), name);
}

DownloadOutcome downloadBackup(CloudRequests& requests, const QString& basedir,
                               const QString& name) {
    const QString folder = downloadFolder(basedir, name);
    platform::createFolder(folder);
    const QString zipName = name + u".zip"_s;
    for (const QString& file : {QString(zipName + u".ini"_s), zipName}) {
        const DownloadOutcome outcome =
            downloadProven(requests, u'/' + name + u'/' + file, folder + u'/' + file);
        if (outcome != DownloadOutcome::Proven)
            return outcome;
    }
    return DownloadOutcome::Proven;
}

QString takeDownloadedBackup(const QString& basedir, const QString& name) {
    const QString folder = downloadFolder(basedir, name);
    const QString zipName = name + u".zip"_s;
    const QString iniName = zipName + u".ini"_s;
    const QString backup = platform::resolveIgnoringCase(basedir, u"backup"_s);
    for (const QString& file : {iniName, zipName}) {
        const QString older = platform::resolveIgnoringCase(backup, file);
        if (QFileInfo(older).isFile())
            QFile::remove(older);
    }
    platform::createFolder(backup);
    for (const QString& file : {zipName, iniName})
        platform::moveFile(folder + u'/' + file, backup + u'/' + file);
    platform::deleteFolder(onlineTempFolder(basedir));
    return backup + u'/' + name;
}

TempFolderRemoval::~TempFolderRemoval() {
    platform::deleteFolder(onlineTempFolder(m_basedir));
}

} // namespace kestrova::cloud
