/*
 * Decides by size whether an archive may go online, and by count which folders of a listing are
 * surplus.
 */
#include "kestrova/cloud/OnlineBackup.h"

#include "kestrova/cloud/FileSize.h"

#include <algorithm>

namespace kestrova::cloud {

bool fitsOnline(const QString& archivePath) {
    return getfilesize(archivePath) < OnlineArchiveLimit;
}

QStringList surplusFolders(const FolderListing& listing, int limit) {
    QStringList paths;
    const qint64 entries = listing.entryCount;
    if (entries <= limit)
        return paths;
    // 12 entries and a limit of 10 give 3, positions 0 to 2; with two folders listed it stops at
    // 2.
    const qint64 positions = std::min<qint64>(entries - limit + 1, listing.folders.size());
    for (qsizetype i = 0; i < positions; ++i)
        paths.append(u'/' + listing.folders.at(i).name);
    return paths;
}

} // namespace kestrova::cloud
