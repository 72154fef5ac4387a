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
    // With 5 backups and a limit of 3, 3 go and 2 stay, which leaves room for one more. The cap
    // matters for a limit of 0, where 5 backups would give 6.
    return std::min<qint64>(qint64(backups) - limit + 1, backups);
}

QList<StoredBackup> orderedOldestFirst(QList<StoredBackup> backups) {
    std::stable_sort(backups.begin(), backups.end(),
                     [](const StoredBackup& a, const StoredBackup& b) {
                         if (a.whole() != b.whole())
                             return !a.whole();
                         if (a.whole() && *a.archiveStored != *b.archiveStored)
                             return *a.archiveStored < *b.archiveStored;
                         return a.name < b.name;
                     });
    return backups;
}

QStringList oldestBackups(QList<StoredBackup> backups, qint64 count) {
    const QList<StoredBackup> ordered = orderedOldestFirst(std::move(backups));
    QStringList paths;
    for (qsizetype i = 0; i < std::min<qint64>(count, ordered.size()); ++i)
        paths.append(u'/' + ordered.at(i).name);
    return paths;
}

// The outer optional says whether the answer was understood, the inner one whether an archive
// exists. Callers must keep them apart: the first stops the retention, the second puts a backup at
// the front of the deletions.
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
    // A missing or malformed date counts as unreadable, not as "no archive", which would sort the
    // backup among the first to be deleted.
    if (!stored.isValid())
        return std::nullopt;
    return std::optional<QDateTime>(stored);
}

namespace {

std::optional<std::optional<QDateTime>> fileStored(CloudRequests& requests, const QString& path) {
    const RestResponse& answer = requests.getMetadata(path);
    return archiveStoredTime(answer.statusCode(), answer.rawBytes());
}

} // namespace

std::optional<StoredBackup> askStoredBackup(CloudRequests& requests, const QString& name) {
    const QString archive = u'/' + name + u'/' + name + u".zip"_s;
    StoredBackup backup{name, std::nullopt, false};
    // In clear, or else its encrypted form, asked only when the first is not there.
    for (const QString& suffix : {QString(), AgeSuffix.toString()}) {
        const auto stored = fileStored(requests, archive + suffix);
        if (!stored)
            return std::nullopt;
        if (!stored->has_value())
            continue;
        backup.archiveStored = *stored;
        const auto sidecar = fileStored(requests, archive + u".ini"_s + suffix);
        if (!sidecar)
            return std::nullopt;
        backup.sidecarStored = sidecar->has_value();
        break;
    }
    return backup;
}

namespace {

QList<StoredBackup> listedBackups(const FolderListing& listing) {
    QList<StoredBackup> backups;
    for (const ListedFolder& folder : listing.folders) {
        if (isOnlineBackup(folder.name))
            backups.append({folder.name, std::nullopt});
    }
    return backups;
}

bool askEach(CloudRequests& requests, QList<StoredBackup>& backups) {
    for (StoredBackup& backup : backups) {
        std::optional<StoredBackup> stored = askStoredBackup(requests, backup.name);
        if (!stored)
            return false;
        backup = *std::move(stored);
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
    if (!askEach(requests, backups))
        return std::nullopt;
    return oldestBackups(std::move(backups), count);
}

std::optional<QList<StoredBackup>> backupsByAge(CloudRequests& requests,
                                                const FolderListing& listing) {
    QList<StoredBackup> backups = listedBackups(listing);
    if (!askEach(requests, backups))
        return std::nullopt;
    return orderedOldestFirst(std::move(backups));
}

} // namespace kestrova::cloud
