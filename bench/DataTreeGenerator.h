#pragma once

#include <QString>

#include <QtGlobal>

namespace kestrova::bench {

struct GeneratedTree {
    qint64 files = 0;
    qint64 bytes = 0;
};

// Lays out a Mirovel folder of about targetBytes at base: many small text files, mid-size binary
// files, already-compressed (random) files and a few files of tens of MB, plus the four settings
// files. The same seed gives the same tree.
GeneratedTree generateDataTree(const QString& base, qint64 targetBytes);

// Lays out a Mirovel folder as a practice's records look: count text files of 0.5 to 6 KB in
// patient folders, plus the four settings files.
GeneratedTree generateSmallFilesTree(const QString& base, qint64 count);

} // namespace kestrova::bench
