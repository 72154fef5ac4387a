#pragma once

#include <QString>

#include <QtGlobal>

#include <functional>

namespace kestrova::archive {

// Reads up to size bytes into data; fewer only at the end of the input, 0 at its end.
using ReadSome = std::function<qint64(char* data, qint64 size)>;

// What reading a whole archive from its first byte to its last found.
struct ArchiveCheck {
    enum class Outcome {
        Sound,        // every entry inflates to its size and CRC-32; the directory agrees
        Damaged,      // the ZIP structure is broken or out of order, or the archive is cut
        EntryDamaged, // an entry's data, size or CRC-32 is wrong: damagedEntry
        Unchecked,    // a stored entry whose sizes follow its data: it has no end to find
    };
    Outcome outcome = Outcome::Sound;
    qint64 damagedEntry = 0;    // from 1, in the archive's order
    qint64 restoredFiles = 0;   // the file entries a restore writes: the data tree's
    qint64 dataFolderFiles = 0; // of them, those inside the four data folders
    qint64 size = 0;            // bytes read, the archive's size once it was read to its end
};

// Reads an archive as it arrives, front to back, as a restore would extract it but writing
// nothing: every entry is inflated and its size and CRC-32 compared with the central directory's,
// which must name exactly the entries read, where they lie, followed by its end records. The
// input is read to its end whatever is found, so that whoever hashes it on the way sees every
// byte. Memory stays at a few buffers and a few dozen bytes an entry. Throws what input throws.
ArchiveCheck checkArchive(const ReadSome& input);

} // namespace kestrova::archive
