#pragma once

#include "kestrova/archive/PairPlacement.h"
#include "kestrova/archive/ZipWriter.h"
#include "kestrova/platform/FolderCopy.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kestrova::archive {

// The moments of a build that a window shows, in the order they come.
enum class BackupMilestone {
    ArchiveCreated,      // the archive file exists, empty
    ExtraFilesCollected, // the data folders are archived, the settings files found
    ExtraFilesAdded,     // the settings files are in the archive; the checksum comes next
    DigestComputed,      // the sidecar exists and the digest is known; it is written next
};

using BackupObserver = std::function<void(BackupMilestone)>;

enum class BackupKind {
    // Every data folder must exist; a file that cannot be copied is left out and listed.
    Ordinary,
    // Saves what exists before a restore: a missing data folder is simply absent, and a file that
    // cannot be copied (a full disk) ends the build, since the restore would then overwrite it.
    SafetyCopy,
};

struct BackupOptions {
    BackupKind kind = BackupKind::Ordinary;
    // A test seam, handed to the staging copy.
    platform::BeforeFileCopy beforeFileCopy;
    // An ordinary backup's threads run below the practice's programs; false leaves them at the
    // caller's priority, as a safety copy's always are (the benchmark compares the two).
    bool background = true;
    // A test seam: the staging copy also writes the small files whose bytes it keeps for the
    // archive, which never reads them back; the archive is the same either way.
    bool stageKeptFiles = false;
    // Follows the compression of the staged folders, which runs beside the staging copy: first
    // told (0, total) once the data folders are listed, then after every file or block. The total
    // is what the copy expects until it ends; the share done/total never goes back.
    CompressionProgress compressed;
    // A test seam: told each step of putting the finished pair in place.
    PlacementObserver placement;
};

// A file of the data folders that is not in the archive, and why.
struct LeftOutFile {
    QString path;   // relative to the base folder, with the system's separators
    QString reason; // in French
};

struct BackupResult {
    QString md5; // the masked digest text written to the sidecar
    std::vector<LeftOutFile> leftOut;
};

// The list of what a backup left out: the archive's path with ".log" added.
QString leftOutLogPath(const QString& archivePath);

// Appends "\" and the file's stored name to extrafiles when a file (not a folder) whose name equals
// fileName ignoring letter case exists in folder; "Confg.inf" is never appended.
void collectfiles(const QString& folder, const QString& fileName, QStringList& extrafiles);

// Saves the data tree of basedir into the archive at archivePath and writes its checksum sidecar.
// Both are written under temporary names beside archivePath and flushed to the disk, then put in
// place (placePair): when it returns the pair is on the disk, and an archive of that name that was
// there before stays whole until the new one replaces it. When files of the data folders are left
// out, lists them one a line, with their reasons, in a UTF-8 file at leftOutLogPath; a complete
// backup removes a list of that name left by an earlier run. Errors end the build where they occur;
// the temporary files go, and what was at archivePath stays as it was.
BackupResult buildBackup(const QString& basedir, const QString& archivePath,
                         const BackupObserver& observer, const BackupOptions& options = {});

} // namespace kestrova::archive
