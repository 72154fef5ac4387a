#pragma once

#include <QString>

#include <optional>

namespace kestrova::cloud {

// The temporary folder of an online restore: "tempbck" of the base folder, as Windows finds it.
QString onlineTempFolder(const QString& basedir);

// Where the folder archive of the online backup name is downloaded: name + ".zip" in tempbck.
QString downloadedArchivePath(const QString& basedir, const QString& name);

// What follows the download of the online backup name: unpacks its folder archive into tempbck
// (entries whose path would leave tempbck are skipped) and deletes the folder archive. Unless the
// unpacked folder holds both name + ".zip" and name + ".zip.ini", nothing more is done and the
// answer is absent: the backup folder is left as it is. Otherwise replaces name + ".zip.ini" and
// name + ".zip" of the backup folder (created when missing) by the unpacked ones, deletes tempbck
// and returns the archive's path without ".zip", for the restore. Throws platform::Error when the
// folder archive cannot be read or a file cannot be moved; what was done until then stays.
std::optional<QString> takeDownloadedBackup(const QString& basedir, const QString& name);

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
