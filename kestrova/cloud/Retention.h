#pragma once

#include "kestrova/cloud/FolderListing.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <QtGlobal>

#include <optional>

namespace kestrova::cloud {

class CloudRequests;

// Whether a folder of the account's root is one of the program's online backups: its name was made
// by the naming rule, which starts every name with "MvBcK ". Nothing else in the root is counted
// or deleted.
bool isOnlineBackup(const QString& folderName);

// How many backups the retention deletes: for N backups and a limit L, one more than the surplus
// (N - L + 1) when N > L, else none; never more than N.
qint64 surplusCount(qsizetype backups, int limit);

// An online backup as the service holds it: the time it stored its archive, absent when the folder
// holds no archive, and whether its sidecar (of the archive's form, in clear or encrypted) is
// there. One that lacks either file was cut part-way: it is no backup to keep.
struct StoredBackup {
    QString name;
    std::optional<QDateTime> archiveStored;
    bool sidecarStored = true;

    bool whole() const { return archiveStored.has_value() && sidecarStored; }
};

// Oldest first: the folders that are not whole (by name), then by the time their archive was
// stored, equal times by name. A half folder is never the newest.
QList<StoredBackup> orderedOldestFirst(QList<StoredBackup> backups);

// The count oldest backups in that order, each as "/" + its exact name.
QStringList oldestBackups(QList<StoredBackup> backups, qint64 count);

// Reads the answer of get_metadata about a backup's archive: the time the service stored it; no
// time (an empty optional inside) when the folder holds no archive (409 path/..., or a folder of
// that name); absent when the answer cannot be read.
std::optional<std::optional<QDateTime>> archiveStoredTime(int status, const QByteArray& body);

// Asks the service about the backup name: when its archive ("/<name>/<name>.zip", or else
// "<name>.zip.age" of an encrypted backup) was stored, then whether the sidecar of that form is
// there. Absent when an answer cannot be read. Throws as the requests do.
std::optional<StoredBackup> askStoredBackup(CloudRequests& requests, const QString& name);

// The retention of online backups over a listing of the root: the backup folders beyond the limit,
// oldest first, as paths ("/" + the exact name). The service is asked about each backup
// (askStoredBackup) only when some must go, since folders carry no time and the listing no order.
// Absent when such an answer cannot be read. Throws as the requests do.
std::optional<QStringList> surplusBackups(CloudRequests& requests, const FolderListing& listing,
                                          int limit);

// Every backup folder of a listing, asked about (askStoredBackup), in the retention's order:
// oldest first, so that a half folder never comes last while a whole one is there. Absent when an
// answer cannot be read. Throws as the requests do.
std::optional<QList<StoredBackup>> backupsByAge(CloudRequests& requests,
                                                const FolderListing& listing);

} // namespace kestrova::cloud
