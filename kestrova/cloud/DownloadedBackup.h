#pragma once

#include "kestrova/archive/PairPlacement.h"
#include "kestrova/cloud/AccountKey.h"
#include "kestrova/cloud/ProvenDownload.h"

#include <QString>

namespace kestrova::cloud {

class CloudRequests;

// The temporary folder of an online restore: "tempbck" of the base folder, as Windows finds it.
QString onlineTempFolder(const QString& basedir);

// Where the files of the online backup name come down: the folder name of tempbck. Throws
// platform::Error when the name is no usable local name (isUsableOnlineName).
QString downloadFolder(const QString& basedir, const QString& name);

// What became of the download of an online backup's pair.
enum class BackupDownload {
    Whole,    // both files down and proven, and decrypted where the folder holds them encrypted
    Missing,  // the service holds neither form of a file (409 path/not_found)
    Refused,  // any other refusal (status 300 to 499)
    Unproven, // bytes came, but not the file the metadata describes
    NoKey,    // the folder holds the encrypted pair and the account has no key
    WrongKey, // the pair was encrypted to another key
    Altered,  // an encrypted file was altered, cut short or followed by extra bytes
};

// Downloads the sidecar "/name/name.zip.ini", then the archive "/name/name.zip", into
// downloadFolder (created with tempbck), each proven before the next starts. A folder without the
// sidecar in clear is taken as an encrypted backup: "name.zip.ini.age" and "name.zip.age" come
// down and are decrypted with the key into the same two names, the sidecar again first, so that
// a wrong or missing key is found before the archive's bytes travel. Answers the first outcome
// that is not Whole, or Whole when both files are there in clear, whole; only then may they be
// used. Nothing outside tempbck changes. Throws as downloadProven does, and platform::Error when
// the folder cannot be made or a file decrypted cannot be written, or, before any change, when
// the name makes no local path inside tempbck and the backup folder.
BackupDownload downloadBackup(CloudRequests& requests, const QString& basedir, const QString& name,
                              const AccountKey& key);

// What follows a download of the online backup name that holds both files: puts the downloaded
// pair, flushed to the disk, in place of name + ".zip" and name + ".zip.ini" of the backup folder
// (created when missing) as a backup's pair is placed (archive::placePair: a crash leaves the old
// pair or the new one), deletes tempbck and returns the archive's path without ".zip", for the
// restore. Throws platform::Error when a file cannot be placed. observer: a test seam.
QString takeDownloadedBackup(const QString& basedir, const QString& name,
                             const archive::PlacementObserver& observer = {});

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
