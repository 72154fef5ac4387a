#pragma once

#include "kestrova/cloud/AccountKey.h"

#include <QDateTime>
#include <QString>

namespace kestrova::cloud {

class CloudRequests;

// What reading one backup's pair through, as a restore would, found; nothing is written anywhere.
struct BackupCheck {
    enum class Failure {
        None,
        Missing,         // file is not there (neither form of it online)
        Refused,         // the service refused the download of file (status 300 to 499)
        AccountRefused,  // the service refused the account's token (401)
        Unproven,        // file came down with another size or content hash than the service's
        NoKey,           // the backup is encrypted and no key was given
        WrongKey,        // the backup was encrypted to another key
        Altered,         // file, encrypted, was altered, cut short or followed by extra bytes
        SidecarMismatch, // the sidecar does not hold the archive's MD5
        Damaged,         // the archive's ZIP structure is broken, or the archive is cut
        EntryDamaged,    // entry damagedEntry does not inflate to its size and CRC-32
        Unchecked,       // entry damagedEntry cannot be read as a stream (stored, sizes after it)
    };
    Failure failure = Failure::None;
    QString file; // the file the failure concerns, as it lies in the backup's folder
    qint64 damagedEntry = 0;
    bool encrypted = false;
    qint64 restoredFiles = 0;   // the files a restore of the archive writes
    qint64 dataFolderFiles = 0; // of them, those inside the four data folders
    qint64 archiveSize = 0;     // of the archive in clear
    QDateTime stored;           // when the archive was stored: online, or its local file's time

    bool checked() const { return failure == Failure::None; }
};

// Checks the online backup name: its sidecar, then its archive, in clear or (when the folder
// holds "<name>.zip.ini.age") encrypted and decrypted with key, each downloaded with proof of its
// size and content hash and read as it arrives: the sidecar's first line, the archive through
// every entry. Nothing is written to disk and nothing changes online. Throws platform::Error as the
// requests do (500 and above, no answer at the last try) and AccountExpired.
BackupCheck checkOnlineBackup(CloudRequests& requests, const QString& name, const AccountKey& key);

// Checks a local pair: the archive at archivePath and its sidecar beside it (its name found
// ignoring letter case), read as a restore reads them. Throws platform::Error when a file that is
// there cannot be read.
BackupCheck checkLocalBackup(const QString& archivePath);

} // namespace kestrova::cloud
