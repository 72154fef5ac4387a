#pragma once

#include "kestrova/cloud/ProvenDownload.h"

#include <QString>

namespace kestrova::cloud {

class CloudRequests;

// The temporary folder of an online restore: "tempbck" of the base folder, as Windows finds it.
QString onlineTempFolder(const QString& basedir);

// Where the files of the online backup name come down: the folder name of tempbck.
QString downloadFolder(const QString& basedir, const QString& name);

// Downloads the sidecar "/name/name.zip.ini", then the archive "/name/name.zip", into
// downloadFolder (created with tempbck), each proven before the next starts; answers the first
// outcome that is not Proven, or Proven when both are down whole. The sidecar comes first: a
// backup without it is found before the archive's bytes travel. Nothing outside tempbck changes.
// Throws as downloadProven does, and platform::Error when the folder cannot be made.
DownloadOutcome downloadBackup(CloudRequests& requests, const QString& basedir,
                               const QString& name);

// What follows a download of the online backup name that holds both files: replaces name +
// ".zip.ini" and name + ".zip" of the backup folder (created when missing) by the downloaded
// ones, deletes tempbck and returns the archive's path without ".zip", for the restore. Throws
// platform::Error when a file cannot be moved; what was done until then stays.
QString takeDownloadedBackup(const QString& basedir, const QString& name);

// Deletes tempbck when it goes out of scope, whatever the restore met on its way.
class TempFolderRemoval {
public:
    explicit TempFolderRemoval(const QString& basedir) : m_basedir(basedir) {}
    ~TempFolderRemoval();
    TempFolderRemoval(const TempFolderRemoval&) = delete;
    TempFolderRemoval& operator=(const TempFolderRemoval&) = delete;

private:
    QString m_basedir;
};

} // namespace kestrova::cloud
