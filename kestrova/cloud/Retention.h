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

// An online backup and the time the service stored its archive; absent when the folder holds no
// archive.
struct StoredBackup {
    QString name;
    std::optional<QDateTime> archiveStored;
};

// Orders backups oldest first: the folders without archive first, then by the time their archive
// was stored, equal times by name.
void orderOldestFirst(QList<StoredBackup>& backups);

// The count oldest backups: the folders without archive first, then by the time their archive was
// stored, equal times by name. Each as "/" + its exact name.
QStringList oldestBackups(QList<StoredBackup> backups, qint64 count);

// Reads the answer of get_metadata about a backup's archive: the time the service stored it; no
// time (an empty optional inside) when the folder holds no archive (409 path/..., or a folder of
// that name); absent when the answer cannot be read.
std::optional<std::optional<QDateTime>> archiveStoredTime(int status, const QByteArray& body);

// The retention of online backups over a listing of the root: the backup folders beyond the limit,
// oldest first, as paths ("/" + the exact name). The service is asked when each backup's archive
// ("/<name>/<name>.zip", or "<name>.zip.age" in an encrypted backup) was stored only when some must
// go, since folders carry no time and the listing no order. Absent when such an answer cannot be
// read. Throws as the requests do.
std::optional<QStringList> surplusBackups(CloudRequests& requests, const FolderListing& listing,
                                          int limit);

// Every backup folder of a listing with the time its archive was stored, in the retention's
// order: oldest first, so a folder without archive never comes last while another has one.
// Absent when an answer about an archive cannot be read. Throws as the requests do.
std::optional<QList<StoredBackup>> backupsByAge(CloudRequests& requests,
                                                const FolderListing& listing);

} // namespace kestrova::cloud
