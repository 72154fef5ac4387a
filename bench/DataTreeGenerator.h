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

} // namespace kestrova::bench
