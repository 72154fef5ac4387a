#pragma once

#include <QString>

#include <optional>

namespace kestrova::archive {

// The file in the base folder that stands while a restore changes the data tree: one UTF-8 line,
// the file name of the safety copy that holds the data from before. A restore that stops part-way
// (a crash, a power cut, an error) leaves it, so that the next start can say so.
QString restoreMarkerPath(const QString& basedir);

// Writes the marker naming the safety copy and puts it on the disk, before any file changes.
void writeRestoreMarker(const QString& basedir, const QString& safetyCopyName);

// The safety copy the marker names, when a marker is there.
std::optional<QString> readRestoreMarker(const QString& basedir);

// Removes the marker, once every restored file is on the disk; the removal is flushed too.
void removeRestoreMarker(const QString& basedir);

} // namespace kestrova::archive
