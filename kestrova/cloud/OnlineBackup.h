#pragma once

#include "kestrova/cloud/FolderListing.h"

#include <QString>
#include <QStringList>

#include <QtGlobal>

namespace kestrova::cloud {

// The service gives a folder back only as a ZIP archive whose files must each stay below 4 GiB,
// so an online backup's archive must be smaller than this.
inline constexpr qint64 OnlineArchiveLimit = qint64(4) * 1024 * 1024 * 1024;

// Whether the archive at path is small enough to be stored online and brought back.
bool fitsOnline(const QString& archivePath);

// The retention of online backups: for a listing of N entries (files included) and a limit L,
// when N > L the folders at positions 0 to N - L of the listing, one more than the surplus, in
// listing order; nothing when N <= L. Positions past the listed folders (a limit of 0 or below,
// files in the root) name nothing and are passed over. Each folder as the path "/" + its exact
// name.
QStringList surplusFolders(const FolderListing& listing, int limit);

} // namespace kestrova::cloud
