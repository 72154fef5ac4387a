#pragma once

#include "kestrova/archive/ArchiveName.h"
#include "kestrova/archive/RestoreRoom.h"
#include "kestrova/archive/SkippedEntry.h"
#include "kestrova/archive/ZipHeader.h"

#include <QString>

#include <vector>

namespace kestrova::archive {

// What a restore tells the window while it runs.
class RestoreObserver {
public:
    virtual ~RestoreObserver() = default;
    // The sidecar exists; its digest is read and compared next.
    virtual void sidecarFound() = 0;
    // The pair is accepted: the current data tree is saved now, before anything is extracted.
    virtual void safetyCopyStarted() = 0;
    // It is saved; the extraction comes next.
    virtual void safetyCopyDone() = 0;
    // An entry's progress: its full output path, its local header and the bytes written so far.
    virtual void progress(const QString& fileName, const TZipHeader& header, qint64 position) = 0;
};

// The restore decision: true when the sidecar at sidecarPath matches the archive at archivePath
// and the archive is a ZIP archive. An archive or sidecar that is there but is no regular file (a
// FIFO, a device, a folder) is refused at once, before anything is read from it.
bool acceptPair(const QString& archivePath, const QString& sidecarPath, RestoreObserver& observer);

// Extracts the archive's entries that belong to the data tree into basedir, then makes the two
// fix-ups (the Mvmtn folder's attributes, the ten "patients/CatN/Cmt" folders). Entries outside
// the four data folders and the four settings files are skipped, and so are the archive itself
// and its sidecar wherever they lie, and every path through a symbolic link or a junction. Each
// file replaces its target once whole. Returns the file entries skipped with their reasons.
// Throws platform::Error when it fails, leaving the entries extracted before it.
std::vector<SkippedEntry> extractDataTree(const QString& basedir, const QString& archivePath,
                                          const QString& sidecarPath, RestoreObserver& observer);

struct RestoreOptions {
    // A test seam: the free space of the data tree's volume.
    FreeSpace freeSpace;
};

struct RestoreResult {
    enum class Outcome {
        Restored,
        Refused, // the pair was not accepted
        NoRoom,  // accepted, but the restore would not fit on the data tree's volume
    };
    Outcome outcome = Outcome::Refused;
    QString safetyCopy;                // its archive's path, when restored
    std::vector<SkippedEntry> skipped; // the file entries not restored
    explicit operator bool() const { return outcome == Outcome::Restored; }
};

// A whole restore: the check that it fits on the volume; the decision, with a safety copy of the
// current data tree (saveCurrentData, on the disk when it returns) made while the archive's digest
// is checked (a refusal discards it); the marker that names it (writeRestoreMarker); the
// extraction; every restored file flushed to the disk; the marker removed; the safety copies
// beyond the newest three removed (keepNewestSafetyCopies); the list of what was skipped beside
// the archive (writeRestoreLog). Refused or without room, nothing is extracted or written. Throws
// platform::Error for every other failure: when the safety copy fails nothing is extracted; when
// the extraction fails its text says that the data tree is partly restored and names the safety
// copy, and the marker stays.
RestoreResult restoreArchive(const QString& basedir, const QString& archivePath,
                             const QString& sidecarPath, const Clock& clock,
                             RestoreObserver& observer, const RestoreOptions& options = {});

// The text of an extraction that failed part-way: its cause, then what it means for the data.
QString partlyRestoredText(const QString& cause, const QString& safetyCopyName);

// The wheel position for each progress event. Keeps the output path of the last event for the
// window's lifetime, so it carries from one restore to the next.
class ZipProgress {
public:
    // 0 for an entry's first event, then the share of its size written, in percent: 64-bit,
    // truncated toward zero. A header that announces no bytes (an empty file, or sizes kept in a
    // data descriptor) gives 0 before any byte is written and 100 after.
    int onEvent(const QString& fileName, const TZipHeader& header, qint64 position);

private:
    QString m_previousfilename;
};

} // namespace kestrova::archive
