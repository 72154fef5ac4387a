#include "kestrova/cloud/Retention.h"

#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/OnlineName.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

bool isOnlineBackup(const QString& folderName) {
    return folderName.startsWith("MvBcK "_L1);
}

qint64 surplusCount(qsizetype backups, int limit) {
    if (backups <= limit)
        return 0;
    return std::min<qint64>(qint64(backups) - limit + 1, backups);
}

void orderOldestFirst(QList<StoredBackup>& backups) {
    std::stable_sort(backups.begin(), backups.end(),
                     [](const StoredBackup& a, const StoredBackup& b) {
                         if (a.archiveStored.has_value() != b.archiveStored.has_value())
                             return !a.archiveStored.has_value();
                         if (a.archiveStored && *a.archiveStored != *b.archiveStored)
                             return *a.archiveStored < *b.archiveStored;
                         return a.name < b.name;
                     });
}

QStringList oldestBackups(QList<StoredBackup> backups, qint64 count) {
    orderOldestFirst(backups);
    QStringList paths;
    for (qsizetype i = 0; i < std::min<qint64>(count, backups.size()); ++i)
        paths.append(u'/' + backups.at(i).name);
    return paths;
}

std::optional<std::optional<QDateTime>> archiveStoredTime(int status, const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    if (status == 409) {
        // A lookup error of the path: not found, or not a file.
        if (answer.value("error"_L1).toObject().value(".tag"_L1).toString() == "path"_L1)
            return std::optional<QDateTime>();
        return std::nullopt;
    }
    if (status < 200 || status >= 300)
        return std::nullopt;
    const QString tag = answer.value(".tag"_L1).toString();
    if (tag == "folder"_L1)
        return std::optional<QDateTime>();
    if (tag != "file"_L1)
        return std::nullopt;
    const QDateTime stored =
        QDateTime::fromString(answer.value("server_modified"_L1).toString(), Qt::ISODate);
    if (!stored.isValid())
        return std::nullopt;
    return std::optional<QDateTime>(stored);
}

namespace {

// The time the archive of the backup name was stored: "<name>.zip" in clear, or else its encrypted
// form "<name>.zip.age", asked only when the first is not there.
std::optional<std::optional<QDateTime>> archiveStored(CloudRequests& requests,
                                                      const QString& name) {
    const QString archive = u'/' + name + u'/' + name + u".zip"_s;
    std::optional<std::optional<QDateTime>> stored;
    for (const QString& path : {archive, QString(archive + AgeSuffix)}) {
        const RestResponse& answer = requests.getMetadata(path);
        stored = archiveStoredTime(answer.statusCode(), answer.rawBytes());
        if (!stored || stored->has_value())
            break;
    }
    return stored;
}

QList<StoredBackup> listedBackups(const FolderListing& listing) {
    QList<StoredBackup> backups;
    for (const ListedFolder& folder : listing.folders) {
        if (isOnlineBackup(folder.name))
            backups.append({folder.name, std::nullopt});
    }
    return backups;
}

bool askArchiveTimes(CloudRequests& requests, QList<StoredBackup>& backups) {
    for (StoredBackup& backup : backups) {
        const auto stored = archiveStored(requests, backup.name);
        if (!stored)
            return false;
        backup.archiveStored = *stored;
    }
    return true;
}

} // namespace

std::optional<QStringList> surplusBackups(CloudRequests& requests, const FolderListing& listing,
                                          int limit) {
    QList<StoredBackup> backups = listedBackups(listing);
    const qint64 count = surplusCount(backups.size(), limit);
    if (count == 0)
        return QStringList();
    if (!askArchiveTimes(requests, backups))
        return std::nullopt;
    return oldestBackups(std::move(backups), count);
}

std::optional<QList<StoredBackup>> backupsByAge(CloudRequests& requests,
                                                const FolderListing& listing) {
    QList<StoredBackup> backups = listedBackups(listing);
    if (!askArchiveTimes(requests, backups))
        return std::nullopt;
    orderOldestFirst(backups);
    return backups;
}

} // namespace kestrova::cloud
