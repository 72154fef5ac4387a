#pragma once

#include "kestrova/archive/ZipWriter.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kestrova::archive {

// The moments of a build that a window shows, in the order they come.
enum class BackupMilestone {
    ArchiveCreated,      // the archive file exists, empty
    ExtraFilesCollected, // the data folders are archived, the settings files found
    ExtraFilesAdded,     // the settings files are in the archive; the checksum comes next
    DigestComputed,      // the sidecar exists and the digest is known; it is written next
};

using BackupObserver = std::function<void(BackupMilestone)>;

// Appends "\" and the file's stored name to extrafiles when a file (not a folder) whose name equals
// fileName ignoring letter case exists in folder; "Confg.inf" is never appended.
void collectfiles(const QString& folder, const QString& fileName, QStringList& extrafiles);

// Saves the data tree of basedir into the archive at archivePath and writes its checksum sidecar.
// Returns the masked digest text written to the sidecar. Errors end the build where they occur
// and leave what was made so far. progress follows the compression of the staged folders: it is
// first told (0, total) once the staging copy is complete, then after every file or block.
QString buildBackup(const QString& basedir, const QString& archivePath,
                    const BackupObserver& observer, const CompressionProgress& progress = {});

} // namespace kestrova::archive
