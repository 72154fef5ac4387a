/*
 * Runs checkArchive over archives held in memory and checks its verdict, its file counts and how
 * much input it took. Sound archives come from the program's own backup builder, from rawZip and
 * from Python's zipfile. Damaged ones come from a table whose rows each spoil one thing in the
 * same three-entry archive. They all pass through checkBytes, which serves as the reader callback
 * and can report how far it was read.
 */
#include "kestrova/archive/ArchiveCheck.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/ZipFormat.h"

#include "CaseName.h"
#include "TestFiles.h"
#include "ZipMakers.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::ArchiveCheck;
using kestrova::archive::checkArchive;
using kestrova::testing::RawEntry;
using kestrova::testing::rawZip;
using Outcome = ArchiveCheck::Outcome;

namespace {

// Reads bytes in pieces of the given size, as a download or a pipe hands them on; read counts
// the bytes the check took.
ArchiveCheck checkBytes(const QByteArray& bytes, qint64 piece = 1 << 20, qint64* read = nullptr) {
    qint64 at = 0;
    // The callback fills the request until it is full or the input is used up, so a short count
    // means the end and 0 means nothing is left. With a request of 5000 and a piece of 4093, it
    // copies 4093 bytes and then 907.
    const ArchiveCheck check = checkArchive([&](char* data, qint64 size) {
        qint64 done = 0;
        while (done < size && at < bytes.size()) {
            const qint64 n = std::min({size - done, piece, bytes.size() - at});
            std::memcpy(data + done, bytes.constData() + at, size_t(n));
            at += n;
            done += n;
        }
        return done;
    });
    if (read)
        *read = at;
    return check;
}

// A backup archive of a small data tree, made by our own builder: 5 files in the data folders,
// 1 settings file.
QByteArray ourBackup() {
    // The folder is deleted when this function returns, so the archive is handed back as bytes and
    // not as a path.
    QTemporaryDir base;
    const QString root = base.path();
    kestrova::testing::writeFile(root + u"/Patients/Cat0/a.txt"_s, QByteArray(200000, 'a'));
    kestrova::testing::writeFile(root + u"/Patients/b.dat"_s, kestrova::testing::noise(300000));
    kestrova::testing::writeFile(root + u"/Logs/today.log"_s, "log line\n");
    kestrova::testing::writeFile(root + u"/Transfert/out.dat"_s, "sent");
    kestrova::testing::writeFile(root + u"/Mvmtn/m.bin"_s, "m");
    kestrova::testing::writeFile(root + u"/index.inf"_s, "[index]\n");
    // Written to show that the builder leaves it out: the expected count is 6 files, not 7.
    kestrova::testing::writeFile(root + u"/Confg.inf"_s, "never saved\n");
    const QString archive = root + u"/MvBcK test.zip"_s;
    // The archive is created directly in the base folder, outside the data folders it collects, so
    // it does not count itself. The milestones are ignored.
    kestrova::archive::buildBackup(root, archive, [](kestrova::archive::BackupMilestone) {});
    return kestrova::testing::readFile(archive);
}

} // namespace

TEST(ArchiveCheck, OurBackupReadsThroughWithItsFilesCountedWhateverThePieces) {
    const QByteArray archive = ourBackup();
    for (const qint64 piece : {qint64(1), qint64(4093), qint64(1) << 20}) {
        const ArchiveCheck check = checkBytes(archive, piece);
        EXPECT_EQ(check.outcome, Outcome::Sound) << piece;
        EXPECT_EQ(check.restoredFiles, 6);
        EXPECT_EQ(check.dataFolderFiles, 5);
        EXPECT_EQ(check.size, archive.size());
    }
}

TEST(ArchiveCheck, OnlyWhatARestoreWritesIsCounted) {
    // The three counted files are the two under Patients, whatever their letter case, and
    // patient.inf. The folder entry, Confg.inf, the unknown folder, the path that climbs out and
    // the device name are left out of the counts but do not make the archive damaged.
    const ArchiveCheck check = checkBytes(rawZip({
        {.name = "Patients/", .data = ""},
        {.name = "Patients/x.txt", .data = "x"},
        {.name = "PATIENTS/Y.TXT", .data = "y"},
        {.name = "patient.inf", .data = "p"},
        {.name = "Confg.inf", .data = "c"},
        {.name = "other/z.txt", .data = "z"},
        {.name = "../Patients/out.txt", .data = "o"},
        {.name = "Logs/CON", .data = "d"},
    }));
    EXPECT_EQ(check.outcome, Outcome::Sound);
    EXPECT_EQ(check.restoredFiles, 3);
    EXPECT_EQ(check.dataFolderFiles, 2);
}

TEST(ArchiveCheck, AnEmptyArchiveIsSoundAndHoldsNothing) {
    const ArchiveCheck check = checkBytes(rawZip(std::vector<RawEntry>()));
    EXPECT_EQ(check.outcome, Outcome::Sound);
    EXPECT_EQ(check.restoredFiles, 0);
    // An archive without entries consists of the end record alone, which is 22 bytes long when it
    // has no comment.
    EXPECT_EQ(check.size, 22);
}

// Each damage of a small archive of three entries, and what the check says of it.
struct Damage {
    const char* what;
    // Called in the test body, so each case builds its own bytes when it runs.
    std::function<QByteArray()> make;
    Outcome outcome;
    // Counted from 1 in archive order; 0 means that the damage belongs to no single entry.
    qint64 entry;
};

class ArchiveDamage : public testing::TestWithParam<Damage> {};

// 16 characters repeated 5000 times, 80000 bytes, so the first two entries are much larger than
// the 1000-byte pieces used below.
const QByteArray Text = QByteArray("Patients/notes, ").repeated(5000);

std::vector<RawEntry> threeEntries() {
    return {{.name = "Patients/a.txt", .data = Text},
            {.name = "Patients/b.txt", .data = Text + "b"},
            {.name = "Logs/c.log", .data = "c"}};
}

// Works on its own copy of the array, so the caller's bytes stay as they were.
QByteArray withByte(QByteArray bytes, qsizetype at, char value) {
    bytes[at] = value;
    return bytes;
}

qsizetype secondEntryData() {
    const QByteArray whole = rawZip(threeEntries());
    // The first match is the name in the entry's local header, because the central directory,
    // which repeats the names, comes after all the entries.
    const qsizetype second = whole.indexOf("Patients/b.txt");
    // 14 is the length of "Patients/b.txt"; a further 100 bytes lead into the data that follows
    // the name.
    return second + 14 + 100;
}

const Damage Damages[] = {
    {"a wrong CRC-32 in the second entry's headers",
     [] {
         std::vector<RawEntry> entries = threeEntries();
         // The compressed data stays good, so the fault shows only when the finished entry is
         // compared with its recorded checksum.
         entries[1].crc = 1234;
         return rawZip(entries);
     },
     Outcome::EntryDamaged, 2},
    {"a byte changed inside the second entry's Deflate data",
     [] { return withByte(rawZip(threeEntries()), secondEntryData(), '\x55'); },
     Outcome::EntryDamaged, 2},
    {"the archive cut in its middle",
     [] {
         const QByteArray whole = rawZip(threeEntries());
         return whole.left(whole.size() / 2);
     },
     Outcome::Damaged, 0},
    {"the end record cut short",
     [] {
         const QByteArray whole = rawZip(threeEntries());
         // Leaves 17 of the end record's 22 bytes.
         return whole.left(whole.size() - 5);
     },
     Outcome::Damaged, 0},
    {"bytes after the end record",
     [] {
         QByteArray whole = rawZip(threeEntries());
         whole.append("trailing");
         return whole;
     },
     Outcome::Damaged, 0},
    {"an unknown signature between entries",
     [] {
         std::vector<RawEntry> entries = threeEntries();
         // With its signature changed, the third entry is no longer recognised as one, hence the
         // verdict on the whole archive and entry 0.
         entries[2].localSignature = 0x01020304;
         return rawZip(entries);
     },
     Outcome::Damaged, 0},
    {"an entry whose method is unknown",
     [] {
         std::vector<RawEntry> entries = threeEntries();
         entries[0].method = 12;
         entries[0].stored = Text;
         return rawZip(entries);
     },
     Outcome::EntryDamaged, 1},
    {"an encrypted entry",
     [] {
         std::vector<RawEntry> entries = threeEntries();
         // Bit 0 of the general purpose flags marks an entry as encrypted.
         entries[2].flags |= 0x0001;
         return rawZip(entries);
     },
     Outcome::EntryDamaged, 3},
    {"a central record placed at no entry",
     [] {
         QByteArray whole = rawZip(threeEntries());
         // The last match is the central record of the third entry. The four bytes at offset 42 of
         // such a record give the position of the local header, so adding one to the lowest byte
         // points it where no entry starts.
         const qsizetype central = whole.lastIndexOf(QByteArrayView("PK\x01\x02", 4));
         whole[central + 42] = char(whole[central + 42] + 1);
         return whole;
     },
     Outcome::Damaged, 0},
    {"an end record that counts another number of entries",
     [] {
         QByteArray whole = rawZip(threeEntries());
         // The end record begins 22 bytes before the end, and the total number of entries is at
         // its offset 10. The archive has three entries, and this makes it claim two.
         whole[whole.size() - 22 + 10] = 2;
         return whole;
     },
     Outcome::Damaged, 0},
};

TEST_P(ArchiveDamage, IsFoundAndTheWholeInputStillRead) {
    const QByteArray bytes = GetParam().make();
    qint64 read = 0;
    const ArchiveCheck check = checkBytes(bytes, 1000, &read);
    EXPECT_EQ(check.outcome, GetParam().outcome) << GetParam().what;
    EXPECT_EQ(check.damagedEntry, GetParam().entry) << GetParam().what;
    // Finding damage must not end the reading: both totals cover the whole input even when the
    // first entry is the bad one. For a cut archive they equal the shortened length.
    EXPECT_EQ(check.size, bytes.size());
    EXPECT_EQ(read, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Table, ArchiveDamage, testing::ValuesIn(Damages), [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores in the names of parameterised cases,
    // so the descriptions are converted.
    return kestrova::testing::caseName(info.param.what);
});

TEST(ArchiveCheck, EntriesWithTheirSizesAfterTheDataAreReadFromOtherTools) {
    QTemporaryDir folder;
    const QString archive = folder.filePath(u"streamed.zip"_s);
    // Python writes a data descriptor when the archive it writes cannot be sought back in.
    kestrova::testing::runPython(
        u"import sys, zipfile\n"
        u"class Unseekable:\n"
        u"    def __init__(self, f): self.f = f\n"
        u"    def write(self, b): return self.f.write(b)\n"
        u"    def flush(self): self.f.flush()\n"
        u"with open(sys.argv[1], 'wb') as raw:\n"
        u"    with zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_DEFLATED) as z:\n"
        u"        with z.open('Patients/a.txt', 'w') as f: f.write(b'abc' * 100000)\n"
        u"        with z.open('Logs/b.log', 'w') as f: f.write(b'line\\n' * 1000)\n"_s,
        {archive});
    const QByteArray bytes = kestrova::testing::readFile(archive);
    // The flags are at offset 6 of the local header, after the 4-byte signature and the 2-byte
    // version, and bit 3 says that the sizes follow the data. Asserted first, since without that
    // bit the test would not exercise data descriptors.
    ASSERT_NE(kestrova::archive::zip::readLe16(bytes.constData() + 6) & 0x0008, 0);
    const ArchiveCheck check = checkBytes(bytes, 777);
    EXPECT_EQ(check.outcome, Outcome::Sound);
    EXPECT_EQ(check.dataFolderFiles, 2);
}
