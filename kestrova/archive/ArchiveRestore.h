#pragma once

#include "kestrova/archive/ZipHeader.h"

#include <QString>

namespace kestrova::archive {

// What a restore tells the window while it runs.
class RestoreObserver {
public:
    virtual ~RestoreObserver() = default;
    // The sidecar exists; its digest is read and compared next.
    virtual void sidecarFound() = 0;
    // An entry's progress: its full output path, its local header and the bytes written so far.
    virtual void progress(const QString& fileName, const TZipHeader& header, qint64 position) = 0;
};

// Restores the archive at archivePath into basedir when its sidecar at sidecarPath matches it and
// it is a ZIP archive: extracts every entry, then makes the two fix-ups (the Mvmtn folder's
// attributes, the ten "patients/CatN/Cmt" folders). Returns false when refused (nothing
// extracted), true when restored. Throws platform::Error for every other failure, leaving the
// entries extracted before it.
bool restoreArchive(const QString& basedir, const QString& archivePath, const QString& sidecarPath,
                    RestoreObserver& observer);

// The wheel position for each progress event. Keeps the output path of the last event for the
// window's lifetime, so it carries from one restore to the next.
class ZipProgress {
public:
    // 0 for an entry's first event, then the share of its size written, in percent: 64-bit,
    // truncated toward zero. A header that announces no bytes (an empty file, or sizes kept in a
    // data descriptor) gives 0 before any byte is written and 100 after.
    int onEvent(const QString& fileName, const TZipHeader& header, qint64 position);
    const QString& previousfilename() const { return m_previousfilename; }

private:
    QString m_previousfilename;
};

} // namespace kestrova::archive
