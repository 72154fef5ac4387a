#pragma once

#include <QString>

#include <QtGlobal>

namespace kestrova::bench {

struct GeneratedTree {
    qint64 files = 0;
    qint64 bytes = 0;
    qint64 compressedBytes = 0; // already compressed: photos, scans, attachments
};

// Lays out a Mirovel folder of about targetBytes at base as a practice's looks: letters, settings,
// logs, XML and CSV exports, flat-file records and index pages of 1 to 400 KB, scans and
// attachments that are already compressed (about a third of the bytes), a few files of each kind
// past 1 MiB, plus the four settings files. The same seed gives the same tree.
GeneratedTree generateDataTree(const QString& base, qint64 targetBytes);

// Lays out a Mirovel folder as a practice's records look: count text files of 0.5 to 6 KB in
// patient folders, plus the four settings files.
GeneratedTree generateSmallFilesTree(const QString& base, qint64 count);

} // namespace kestrova::bench
