#pragma once

#include <QString>

namespace kestrova::cloud {

// The temporary folder of an online restore: "tempbck" of the base folder, as Windows finds it.
QString onlineTempFolder(const QString& basedir);

// Where the folder archive of the online backup name is downloaded: name + ".zip" in tempbck.
QString downloadedArchivePath(const QString& basedir, const QString& name);

// What follows the download of the online backup name: unpacks its folder archive into tempbck
// (entries whose path would leave tempbck are skipped), deletes the folder archive, replaces
// name + ".zip.ini" and name + ".zip" of the backup folder (created when missing) by the unpacked
// ones and deletes tempbck. Returns the archive's path without ".zip", for the restore. Throws
// platform::Error when the folder archive cannot be read or a file cannot be moved; what was done
// until then stays, tempbck included.
QString takeDownloadedBackup(const QString& basedir, const QString& name);

} // namespace kestrova::cloud
