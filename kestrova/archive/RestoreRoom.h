#pragma once

#include "kestrova/archive/ZipReader.h"

#include <QString>

#include <functional>

namespace kestrova::archive {

// The free bytes of the volume that holds a path, or -1 when unknown (platform::freeBytes).
using FreeSpace = std::function<qint64(const QString& path)>;

// What a restore of the archive's data-tree entries would take on the data tree's volume, and
// whether that is free: the sizes its entries declare, less those of the files they replace, plus
// the safety copy's room, bounded by the data tree's size (compression only makes it smaller).
// Unknown free space is taken as room enough, as before the check.
bool restoreFits(const QString& basedir, const ZipReader& reader,
                 const ZipReader::EntryFilter& accept, const FreeSpace& freeSpace);

} // namespace kestrova::archive
