/*
 * Exercises the reading of ZIP archives from end to end: an archive is made on disk, extracted
 * into a temporary folder, and the tree, bytes, times, progress events and errors that result are
 * compared with what is expected. Some archives come from Python's zipfile and Info-ZIP's zip, the
 * others are built byte by byte so that one header value or one stored byte can be wrong. The
 * fixture gives each test its own folder, in which the archive must be written before it is
 * extracted. Its recorded events add up over repeated extractions in a test. The code page
 * conversion and the quick check for a ZIP file are tested without the fixture.
 */
#include "kestrova/archive/ZipReader.h"

#include "kestrova/archive/CodePage437.h"
#include "kestrova/platform/Error.h"

#include "TestFiles.h"
#include "ZipMakers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::TZipHeader;
using kestrova::archive::ZipReader;
using kestrova::platform::Error;
using kestrova::testing::noise;
using kestrova::testing::RawEntry;
using kestrova::testing::rawZip;
using kestrova::testing::readFile;
using kestrova::testing::treeOf;
using kestrova::testing::writeFile;

namespace {

// One progress call, its arguments copied, because the references the callback receives need not
// outlive the call.
struct Event {
    QString path;
    TZipHeader header;
    qint64 position;
};

// GoogleTest builds a new fixture for each test, so the folder and the event list start empty. The
// base folder is not made here: a test that needs something in it beforehand puts it there itself.
class ZipReaderTest : public ::testing::Test {
protected:
    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    QString base() const { return at(u"base"_s); }
    QString archive() const { return at(u"a.zip"_s); }

    // Extracts the archive into base, recording the progress events.
    int extract() {
        ZipReader reader(archive());
        // The result is the number of entries skipped, so 0 means that each one was restored.
        // Tests that need the names or reasons of skipped entries call the reader themselves.
        return int(
            reader
                .extractAll(base(),
                            [&](const QString& path, const TZipHeader& header, qint64 position) {
                                m_events.push_back({path, header, position});
                            })
                .size());
    }

    // Turns the failure into a string that a test can compare. Another type of exception passes
    // through and fails the test, and a run without failure gives a marker that matches no
    // expected message.
    QString extractError() {
        try {
            extract();
        } catch (const Error& error) {
            return error.message();
        }
        return u"<no error>"_s;
    }

    QTemporaryDir m_dir;
    std::vector<Event> m_events;
};

// ---- Archives of other writers ----

struct WriterCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* label;
    QString program;
    QString script; // the source folder and the archive path follow it
};

// Common start of the Python scripts. Sorting dirs in place makes os.walk visit the folders in
// that order, and only files are yielded, so folders are known from file names alone. Unseekable
// offers write and flush but no tell or seek: zipfile then cannot go back to fill in a local
// header, and puts the sizes and CRC in a data descriptor after the data.
const QString PythonWalk = uR"(
import os, struct, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
def files():
    for root, dirs, names in os.walk(src):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            yield path, os.path.relpath(path, src)
)"_s;

// Each case varies how the same files are stored: method, data descriptors, ZIP64 records,
// comments and extra fields. Info-ZIP's recursive run adds entries for the folders too, and piping
// its output through cat denies it a file to seek in.
std::vector<WriterCase> writerCases() {
    const QString python = u"python3"_s;
    const QString sh = u"sh"_s;
    return {
        {"PythonDeflate", python, PythonWalk + uR"(
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for path, name in files(): z.write(path, name)
)"_s},
        {"PythonStored", python, PythonWalk + uR"(
with zipfile.ZipFile(out, 'w', zipfile.ZIP_STORED) as z:
    for path, name in files(): z.write(path, name)
)"_s},
        {"PythonDeflateDataDescriptors", python, PythonWalk + uR"(
with open(out, 'wb') as raw, zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_DEFLATED) as z:
    for path, name in files(): z.write(path, name)
)"_s},
        {"PythonStoredDataDescriptors", python, PythonWalk + uR"(
with open(out, 'wb') as raw, zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_STORED) as z:
    for path, name in files(): z.write(path, name)
)"_s},
        // Lowered limits make zipfile write ZIP64 extra fields and end records for small files.
        {"PythonZip64", python, PythonWalk + uR"(
zipfile.ZIP64_LIMIT = 64
zipfile.ZIP_FILECOUNT_LIMIT = 2
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for path, name in files(): z.write(path, name)
)"_s},
        {"PythonCommentsAndExtraFields", python, PythonWalk + uR"(
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.comment = b'archive comment'
    for path, name in files():
        info = zipfile.ZipInfo.from_file(path, name)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.comment = b'file comment'
        info.extra = struct.pack('<HH', 0xCAFE, 4) + b'abcd'
        with open(path, 'rb') as f: z.writestr(info, f.read())
)"_s},
        {"InfoZip", sh, uR"(cd "$1" && zip -qr "$2" .)"_s},
        {"InfoZipStreamed", sh, uR"(cd "$1" && zip -qr - . | cat > "$2")"_s},
    };
}

class OtherWriterTest : public ZipReaderTest, public ::testing::WithParamInterface<WriterCase> {};

// Runs once for each writer over the same source files, so a difference between writers shows up
// as a failure under that writer's label.
TEST_P(OtherWriterTest, RestoresEveryFileWithItsBytesAndTime) {
    // DOS times count in steps of two seconds, so the seconds must be even for the time to come
    // back exactly; 5:06:09 could not.
    const QDateTime when(QDate(2020, 3, 4), QTime(5, 6, 8));
    // The sizes pick different paths: 8,000 bytes that compress well, nothing at all, a single
    // byte, and 200,000 bytes of noise that take more than one 64 KiB refill. The subfolders must
    // be made from the names of the files in them.
    const std::map<QString, QByteArray> files{
        {u"notes.txt"_s, QByteArray("Bonjour\n").repeated(1000)},
        {u"empty.txt"_s, QByteArray()},
        {u"sub/small.txt"_s, "x"},
        {u"sub/deeper/noise.bin"_s, noise(200000)},
    };
    for (const auto& [name, bytes] : files)
        writeFile(at(u"src/"_s + name), bytes, when);

    const WriterCase& writer = GetParam();
    QStringList arguments{u"-c"_s, writer.script};
    // With "sh -c", the first argument after the script is $0. Without this extra one the source
    // folder would become $0 and the archive path $1.
    if (writer.program == u"sh"_s)
        arguments.append(u"sh"_s); // $0
    arguments << at(u"src"_s) << archive();
    const auto made = kestrova::testing::run(writer.program, arguments);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();

    EXPECT_EQ(extract(), 0);
    for (const auto& [name, bytes] : files) {
        const QString path = base() + u'/' + name;
        // A missing file is reported and passed over, so that the remaining files are still
        // checked.
        if (!QFileInfo(path).isFile()) {
            ADD_FAILURE() << name.toStdString() << " was not extracted";
            continue;
        }
        EXPECT_EQ(readFile(path), bytes) << name.toStdString();
        EXPECT_EQ(QFileInfo(path).lastModified(), when) << name.toStdString();
        // Starting below 0 lets a first event at 0 pass, and makes a file without events fail the
        // size check below, even the empty one, whose size is 0.
        qint64 last = -1;
        for (const Event& event : m_events) {
            if (event.path == path) {
                EXPECT_GE(event.position, last);
                last = event.position;
            }
        }
        EXPECT_EQ(last, bytes.size()) << name.toStdString();
    }
    EXPECT_EQ(treeOf(base()),
              (QStringList{u"empty.txt"_s, u"notes.txt"_s, u"sub"_s, u"sub/deeper"_s,
                           u"sub/deeper/noise.bin"_s, u"sub/small.txt"_s}));
}

INSTANTIATE_TEST_SUITE_P(Writers, OtherWriterTest, ::testing::ValuesIn(writerCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Names ----

TEST(CodePage437, MatchesPythonsCodecForEveryByte) {
    // Covers the control bytes below 0x20 as well: Python's codec keeps them as control
    // characters, so a table that gave them the old screen symbols would fail here.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    // Writing to sys.stdout.buffer sends UTF-8 bytes whatever the locale's encoding is.
    const auto python = kestrova::testing::run(
        u"python3"_s, {u"-c"_s, u"import sys; sys.stdout.buffer.write(bytes(range(256))"
                                u".decode('cp437').encode('utf-8'))"_s});
    ASSERT_EQ(python.exitCode, 0);
    EXPECT_EQ(kestrova::archive::fromCodePage437(all), python.output);
}

TEST_F(ZipReaderTest, NamesAreUtf8OnlyWhenEveryEntryCarriesTheFlag) {
    // Without the flag on every entry, every name of the archive is read in code page 437.
    writeFile(archive(), rawZip({{.name = "caf\x82/na\x8Bve.txt", .data = "cp437", .flags = 0},
                                 {.name = "\xC3\xA9t\xC3\xA9.txt", .data = "flagged"}}));
    extract();
    // In code page 437, 0x82 is é and 0x8B is ï.
    EXPECT_EQ(readFile(base() + u"/café/naïve.txt"_s), "cp437");
    // This entry does carry the flag, but its neighbour does not. The é, C3 A9 in UTF-8, is
    // therefore read as two characters, ├ for C3 and ⌐ for A9.
    EXPECT_EQ(readFile(base() + u"/├⌐t├⌐.txt"_s), "flagged");

    // Both entries now have the default flags of RawEntry, 0x0800, which is the UTF-8 flag, so the
    // same name bytes give é.
    writeFile(archive(), rawZip({{.name = "\xC3\xA9t\xC3\xA9.txt", .data = "utf-8"},
                                 {.name = "a.txt", .data = "a"}}));
    extract();
    EXPECT_EQ(readFile(base() + u"/été.txt"_s), "utf-8");
}

TEST_F(ZipReaderTest, NamesResolveAgainstWhatExistsIgnoringCase) {
    // The old content is longer than its replacement, so a file overwritten without being cut to
    // its new length would show the leftover end.
    writeFile(base() + u"/Patients/Cat0/old.txt"_s, "old, and longer than the new content");
    writeFile(archive(), rawZip({{.name = "patients/CAT0/new.txt", .data = "new"},
                                 {.name = "PATIENTS/cat0/OLD.TXT", .data = "replaced"},
                                 {.name = "Logs/", .data = {}}}));
    extract();
    // What stands on disk keeps its spelling: patients/CAT0 and PATIENTS/cat0 both lead into
    // Patients/Cat0, and no second folder is made.
    EXPECT_EQ(treeOf(base()),
              (QStringList{u"Logs"_s, u"Patients"_s, u"Patients/Cat0"_s, u"Patients/Cat0/new.txt"_s,
                           u"Patients/Cat0/old.txt"_s}));
    EXPECT_EQ(readFile(base() + u"/Patients/Cat0/old.txt"_s), "replaced");
    // The event gives the path resolved on disk, not the spelling in the archive. It is the last
    // one although "Logs/" follows in the archive, since a folder entry reports no progress.
    EXPECT_EQ(m_events.back().path, base() + u"/Patients/Cat0/old.txt"_s);
}

TEST_F(ZipReaderTest, EntriesThatWouldLeaveTheFolderAreSkipped) {
    const QString run = at(u"run"_s);
    // The target lies one level below run, so that an entry climbing out by one step would land in
    // run, where the listing below would show it.
    const QString target = run + u"/base"_s;
    // An absolute path inside the test's own folder, so that a reader that followed it would leave
    // its trace in run as well.
    const QByteArray absolute = (run + u"/absolute.txt"_s).toUtf8();
    // Both kinds of slash, drive letters, a network path, and dots mixed with spaces, since
    // Windows drops dots and spaces at the end of a name. Names such as "a/.." and "./" come to
    // the target folder itself, which is no place for an entry either. The last name is given its
    // length because it holds a zero byte.
    const std::vector<QByteArray> hostile{
        "../x",
        "..\\x",
        absolute,
        "/x",
        "a/../../x",
        "a\\..\\..\\x",
        "./../x",
        "a/./b/../../../x",
        "C:x",
        "C:/x",
        "c:\\x",
        "\\\\server\\share\\x",
        "\\x",
        "../",
        "a/../../dir/",
        ". ./x",
        "... /x",
        "..../x",
        "a/..",
        "./",
        QByteArray("..\0/x", 5),
    };
    std::vector<RawEntry> entries;
    for (const QByteArray& name : hostile)
        entries.push_back({.name = name, .data = "outside"});
    // A ".." is not refused as such: here it cancels "a" and the path stays inside. The tree below
    // shows that no folder "a" is made on the way.
    entries.push_back({.name = "a/../inside.txt", .data = "inside"});
    writeFile(archive(), rawZip(entries));
    QDir().mkpath(target);

    ZipReader reader(archive());
    QStringList paths;
    const auto skipped = reader.extractAll(
        target, [&](const QString& path, const TZipHeader&, qint64) { paths.append(path); });
    // The counts agree only if each hostile name is skipped and the good one is not.
    EXPECT_EQ(skipped.size(), hostile.size());
    EXPECT_EQ(treeOf(run), (QStringList{u"base"_s, u"base/inside.txt"_s}));
    paths.removeDuplicates();
    // An entry can report several times, hence the duplicates removed above. No refused entry is
    // among the paths, so refusal comes before any progress event.
    EXPECT_EQ(paths, QStringList{target + u"/inside.txt"_s});
}

// Two entries whose names differ only in letter case are one file where Windows keeps the data
// tree, and one name as the restore resolves them everywhere: the second is skipped and counted,
// never written over the first, wherever each part of its name differs.
TEST_F(ZipReaderTest, OfTwoNamesThatDifferOnlyInLetterCaseTheSecondIsSkipped) {
    writeFile(archive(), rawZip({{.name = "Logs/Note.txt", .data = "first"},
                                 {.name = "Logs/note.txt", .data = "second"},
                                 {.name = "LOGS/NOTE.TXT", .data = "third"},
                                 {.name = "Logs/other.txt", .data = "other"}}));
    QDir().mkpath(base());
    // The second and third entries are the ones skipped. "LOGS/NOTE.TXT" differs in its folder
    // part too, and still resolves to the file the first entry made.
    EXPECT_EQ(extract(), 2);
    EXPECT_EQ(treeOf(base()), (QStringList{u"Logs"_s, u"Logs/Note.txt"_s, u"Logs/other.txt"_s}));
    EXPECT_EQ(readFile(base() + u"/Logs/Note.txt"_s), "first");
    EXPECT_EQ(readFile(base() + u"/Logs/other.txt"_s), "other");
}

// A file of the data tree is replaced by the first entry that names it, whatever its letter case;
// a second one is skipped.
TEST_F(ZipReaderTest, AnEntryReplacesAFileOfOtherLetterCaseThatWasThereBefore) {
    writeFile(base() + u"/Logs/note.txt"_s, "before");
    writeFile(archive(), rawZip({{.name = "Logs/Note.txt", .data = "restored"},
                                 {.name = "logs/NOTE.txt", .data = "second"}}));
    // Only a name already taken by an entry of the same archive counts as a duplicate. The file
    // that was there before does not, so the first entry replaces it and one entry is skipped.
    EXPECT_EQ(extract(), 1);
    // The file keeps the letter case it had on disk, not the archive's "Note.txt".
    EXPECT_EQ(treeOf(base()), (QStringList{u"Logs"_s, u"Logs/note.txt"_s}));
    EXPECT_EQ(readFile(base() + u"/Logs/note.txt"_s), "restored");
}

// ---- Progress ----

TEST_F(ZipReaderTest, ProgressFollowsEachRefillOfCompressedInput) {
    const QByteArray big = noise(300000);
    // The number of refills is worked out from this size, which holds as long as rawZip compresses
    // as deflateRaw does by default; the check of CompressedSize below would reveal a difference.
    const qint64 compressed = kestrova::testing::deflateRaw(big).size();
    writeFile(archive(), rawZip({{.name = "big.bin", .data = big},
                                 {.name = "stored.txt", .data = QByteArray(1000, 's'), .method = 0},
                                 {.name = "empty.txt", .data = {}},
                                 {.name = "dir/", .data = {}, .method = 0}}));
    extract();

    // Division rounded up. Noise stays at about 300,000 bytes when deflated, which is 4.6 times
    // 65,536, hence 5 refills.
    const qint64 refills = (compressed + 65535) / 65536;
    // With 5 refills this makes 8 events: 5 and a final one for big.bin, one for stored.txt, one
    // for empty.txt and none for the folder. It must stop the test on failure, because the events
    // are indexed below.
    ASSERT_EQ(qint64(m_events.size()), refills + 1 + 1 + 1);
    // One event before each refill of up to 64 KiB, the first at 0, then one with the size.
    for (qint64 i = 0; i <= refills; ++i) {
        const Event& event = m_events[size_t(i)];
        EXPECT_EQ(event.path, base() + u"/big.bin"_s);
        EXPECT_EQ(event.header.UncompressedSize, 300000u);
        EXPECT_EQ(event.header.FileName, "big.bin");
        if (i == 0)
            EXPECT_EQ(event.position, 0);
        else
            EXPECT_GT(event.position, m_events[size_t(i - 1)].position);
    }
    // Positions count bytes of the uncompressed file, although the events are timed by the
    // compressed input.
    EXPECT_EQ(m_events[size_t(refills)].position, 300000);
    // The header is the local one: no central directory fields.
    EXPECT_EQ(m_events[0].header.ExternalAttributes, 0u);
    EXPECT_EQ(m_events[0].header.MadeByVersion, 0u);
    EXPECT_EQ(m_events[0].header.CompressedSize, quint32(compressed));

    EXPECT_EQ(m_events[size_t(refills) + 1].path, base() + u"/stored.txt"_s);
    // A stored entry of this size gives a single event, already at its full size, with none at 0
    // before it.
    EXPECT_EQ(m_events[size_t(refills) + 1].position, 1000);
    EXPECT_EQ(m_events[size_t(refills) + 2].path, base() + u"/empty.txt"_s);
    // The empty entry uses Deflate, RawEntry's default method, yet its start and its end are not
    // reported separately: one event at 0 stands for both.
    EXPECT_EQ(m_events[size_t(refills) + 2].position, 0);
    EXPECT_TRUE(QFileInfo(base() + u"/dir"_s).isDir());
}

// Entries of one refill at most: inflated whole when they fit one of the writer's buffers,
// streamed when they do not, and seen the same either way.
TEST_F(ZipReaderTest, AnEntryOfOneRefillReportsItsStartThenItsSize) {
    // 24 bytes repeated 4,000 times make 96,000 bytes, and the text below, 23 bytes in UTF-8
    // repeated 12,000 times, makes 276,000. Such repetition shrinks far below one refill.
    const QByteArray fits = QByteArray("consultation du patient ").repeated(4000);
    const QByteArray larger = QByteArray("ordonnance renouvelée ").repeated(12000);
    // Guards the premise of the test: a longer stream would need a second refill and bring a fifth
    // event.
    ASSERT_LE(kestrova::testing::deflateRaw(larger).size(), 65536);
    writeFile(archive(),
              rawZip({{.name = "fits.txt", .data = fits}, {.name = "larger.txt", .data = larger}}));
    extract();

    // Two events for each entry, its start and its size. The indexes below rely on this count.
    ASSERT_EQ(m_events.size(), 4u);
    EXPECT_EQ(m_events[0].path, base() + u"/fits.txt"_s);
    EXPECT_EQ(m_events[0].position, 0);
    EXPECT_EQ(m_events[1].position, fits.size());
    EXPECT_EQ(m_events[2].path, base() + u"/larger.txt"_s);
    EXPECT_EQ(m_events[2].position, 0);
    EXPECT_EQ(m_events[3].position, larger.size());
    EXPECT_EQ(readFile(base() + u"/fits.txt"_s), fits);
    EXPECT_EQ(readFile(base() + u"/larger.txt"_s), larger);
}

// More than the writer lets wait in memory, in one file and across many: all comes back, in order.
TEST_F(ZipReaderTest, MoreThanWaitsInMemoryComesBackWhole) {
    const QByteArray large = QByteArray("ligne du journal\n").repeated(1300000); // 22 MB
    // One file large enough by itself, then 300 files dealt in turn to the folders P0 to P6, so
    // that consecutive entries belong to different folders. Each has its own length, from 4,000 to
    // 4,299 bytes, which would betray a mix-up between them.
    std::vector<RawEntry> entries = {{.name = "Logs/large.log", .data = large}};
    for (int i = 0; i < 300; ++i)
        entries.push_back({.name = "Patients/P" + QByteArray::number(i % 7) + "/f" +
                                   QByteArray::number(i) + ".txt",
                           .data = noise(4000 + i)});
    writeFile(archive(), rawZip(entries));

    EXPECT_EQ(extract(), 0);
    EXPECT_EQ(readFile(base() + u"/Logs/large.log"_s), large);
    // A sample of nine files, from 0 to 296, spread over the whole run.
    for (int i = 0; i < 300; i += 37)
        EXPECT_EQ(readFile(base() + u"/Patients/P%1/f%2.txt"_s.arg(i % 7).arg(i)), noise(4000 + i))
            << i;
    // 299 is 7 times 42 plus 5, hence P5: the last entry of the archive is also the last one
    // reported.
    EXPECT_EQ(m_events.back().path, base() + u"/Patients/P5/f299.txt"_s);
}

// ---- Times and attributes ----

TEST_F(ZipReaderTest, TimesAndDosAttributesComeBack) {
    // The month takes four bits of a DOS date, so 13 can be stored although no such month exists.
    const quint16 month13 = ((2021 - 1980) << 9) | (13 << 5) | 1;
    // 0x21 is the archive bit with the read-only bit. For unix.txt the high byte of versionMadeBy,
    // 3, names Unix as the host, and the upper half of its attributes holds a read-only file mode;
    // its low bit would mean read-only if it were taken as a DOS one.
    writeFile(archive(), rawZip({{.name = "dated.txt", .data = "d"},
                                 {.name = "readonly.txt", .data = "r", .externalAttributes = 0x21},
                                 {.name = "unix.txt",
                                  .data = "u",
                                  .versionMadeBy = 0x031E,
                                  .externalAttributes = (0100444u << 16) | 0x01},
                                 {.name = "undated.txt", .data = "n", .dosDate = month13}}));
    // Five seconds of margin, for file times that are coarser than the clock or slightly behind
    // it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    extract();
    // From RawEntry's defaults: the 4 in the seconds field counts steps of two seconds, which
    // gives 10:30:08.
    EXPECT_EQ(QFileInfo(base() + u"/dated.txt"_s).lastModified(),
              QDateTime(QDate(2021, 6, 15), QTime(10, 30, 8)));
    // A date that cannot exist is not applied, and the file keeps the time at which it was
    // written.
    EXPECT_GE(QFileInfo(base() + u"/undated.txt"_s).lastModified(), before);
    const auto writable = [&](const QString& name) {
        // Looks at the permission bits instead of trying to write, which root could do whatever
        // the bits say.
        return QFileInfo(base() + u'/' + name).permissions().testFlag(QFile::WriteOwner);
    };
    EXPECT_FALSE(writable(u"readonly.txt"_s));
    EXPECT_TRUE(writable(u"dated.txt"_s));
    // Attributes of another host's entry are not DOS bits.
    EXPECT_TRUE(writable(u"unix.txt"_s));
}

// ---- Failures ----

// A file that cannot take its place is one entry not restored, with the system's reason; the
// extraction goes on.
TEST_F(ZipReaderTest, AFolderInTheWayIsSkippedWithItsReasonAndTheRestIsWritten) {
    // A folder that holds something cannot give way to a file moved to its name.
    QDir().mkpath(base() + u"/b.txt/inside"_s);
    writeFile(archive(), rawZip({{.name = "a.txt", .data = "a"},
                                 {.name = "b.txt", .data = "b"},
                                 {.name = "c.txt", .data = "c"}}));
    // The reader is called directly, since extract() returns only a count and the name and reason
    // are needed here.
    ZipReader reader(archive());
    const auto skipped =
        reader.extractAll(base(), [](const QString&, const TZipHeader&, qint64) {});
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].name, u"b.txt"_s);
    // Only the start of the message is compared, not the rest of its wording.
    EXPECT_TRUE(skipped[0].reason.startsWith(u"Impossible de déplacer"_s))
        << skipped[0].reason.toStdString();
    EXPECT_EQ(readFile(base() + u"/a.txt"_s), "a");
    EXPECT_EQ(readFile(base() + u"/c.txt"_s), "c");
    EXPECT_TRUE(QFileInfo(base() + u"/b.txt/inside"_s).isDir());
    // No file under another name is left beside the two that were restored.
    EXPECT_EQ(QDir(base()).entryList(QDir::Files), (QStringList{u"a.txt"_s, u"c.txt"_s}));
}

struct DamageCase {
    const char* label;
    RawEntry damaged; // named b.txt, between two good entries
    QString message;
};

const QString ReadError = u"Erreur de lecture du fichier zip"_s;

// One byte of an entry's data changed.
QByteArray changed(QByteArray stored, qsizetype at) {
    // Flipping one bit makes the byte differ whatever it was. The position must lie within the
    // data; the array is a copy, so the caller's stays intact.
    stored[at] = char(stored[at] ^ 0x20);
    return stored;
}

std::vector<DamageCase> damageCases() {
    using kestrova::testing::deflateRaw;
    // 1,400 bytes, which the cases below announce as the size while storing something else, or the
    // reverse.
    const QByteArray data = QByteArray("damaged entry ").repeated(100);
    // Stored blocks, as the writer makes of data that does not compress: inflated whole when
    // small, streamed when large.
    const QByteArray small = noise(1500);
    // Over three refills long: the byte changed at 150,000 lies in the third and the cut at
    // 100,000 in the second, so both are met after part of the file has been handled.
    const QByteArray large = noise(200000);
    // A stored block starts with one byte of block header, then LEN and NLEN of two bytes each, so
    // offset 3 is the first byte of NLEN and offset 700 lies in the data. A stream of 0xFF opens
    // with block type 3, which Deflate reserves. Method 12 is neither stored (0) nor Deflate (8),
    // and 0x0801 adds the encryption bit to the UTF-8 flag. Apart from the local signature, all of
    // these end in the same message.
    return {
        {"StoredBlocksChanged",
         {.name = "b.txt", .data = small, .stored = changed(deflateRaw(small, 0), 700)},
         ReadError},
        {"StoredBlocksChangedInALargeEntry",
         {.name = "b.txt", .data = large, .stored = changed(deflateRaw(large, 0), 150000)},
         ReadError},
        {"StoredBlockLengthsDisagree", // NLEN is no longer LEN's complement
         {.name = "b.txt", .data = small, .stored = changed(deflateRaw(small, 0), 3)},
         ReadError},
        {"StoredBlocksCutShort",
         {.name = "b.txt", .data = large, .stored = deflateRaw(large, 0).left(100000)},
         ReadError},
        {"CrcMismatchDeflate", {.name = "b.txt", .data = data, .crc = 0x12345678}, ReadError},
        {"CrcMismatchStored",
         {.name = "b.txt", .data = data, .method = 0, .crc = 0x12345678},
         ReadError},
        {"DeflateStreamDamaged",
         {.name = "b.txt", .data = data, .stored = QByteArray(40, '\xFF')},
         ReadError},
        {"DeflateStreamCutShort",
         {.name = "b.txt", .data = data, .stored = kestrova::testing::deflateRaw(data).left(5)},
         ReadError},
        {"MoreDataThanAnnounced",
         {.name = "b.txt", .data = "short", .stored = kestrova::testing::deflateRaw(data)},
         ReadError},
        {"StoredSizesDisagree",
         {.name = "b.txt", .data = data, .method = 0, .stored = data.left(10)},
         ReadError},
        {"UnknownMethod", {.name = "b.txt", .data = data, .method = 12}, ReadError},
        {"Encrypted", {.name = "b.txt", .data = data, .flags = 0x0801}, ReadError},
        {"LocalSignature",
         {.name = "b.txt", .data = data, .localSignature = 0x04034b51},
         u"Signature de l'en-tête local Zip non valide"_s},
    };
}

class DamagedEntryTest : public ZipReaderTest, public ::testing::WithParamInterface<DamageCase> {};

// The damaged file is written under another name until it proves whole: the one it would replace
// stays as it was, whether the damage is found before its first byte or after its last, and no
// temporary stays. The file before it is written; the one after it may have been placed
// meanwhile by another writer, whole.
TEST_P(DamagedEntryTest, EndsTheExtractionWithTheReadersErrorAndLeavesTheTargetAsItWas) {
    // Content that the archive does not hold, so that any write to the target would show.
    writeFile(base() + u"/b.txt"_s, "previous");
    writeFile(archive(), rawZip({{.name = "a.txt", .data = "a"},
                                 GetParam().damaged,
                                 {.name = "c.txt", .data = "c"}}));
    EXPECT_EQ(extractError(), GetParam().message);
    // The failure does not undo what came before it: the first entry stays restored.
    EXPECT_EQ(readFile(base() + u"/a.txt"_s), "a");
    EXPECT_EQ(readFile(base() + u"/b.txt"_s), "previous");
    // Hidden files are listed too, so that a temporary with a leading dot would not be missed.
    const QStringList files = QDir(base()).entryList(QDir::Files | QDir::Hidden);
    if (files.contains(u"c.txt"_s)) {
        EXPECT_EQ(files, (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}));
        EXPECT_EQ(readFile(base() + u"/c.txt"_s), "c");
    } else {
        EXPECT_EQ(files, (QStringList{u"a.txt"_s, u"b.txt"_s}));
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedEntryTest, ::testing::ValuesIn(damageCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Three kinds of damage, one after the other, with nothing in the base folder beforehand. As
// extraction would make that folder, its absence at the end covers all three.
TEST_F(ZipReaderTest, DamagedStructureFailsBeforeAnythingIsWritten) {
    // The first entry is sound and only the second has a bad central signature, so a reader that
    // extracted while still reading the directory would already have written a.txt.
    writeFile(archive(), rawZip({{.name = "a.txt", .data = "a"},
                                 {.name = "b.txt", .data = "b", .centralSignature = 0x02014b51}}));
    EXPECT_EQ(extractError(), u"Signature de l'en-tête central Zip non valide"_s);

    // The local header and name take 35 bytes, so the 200 bytes removed come from the file's data.
    // The directory itself is intact but now starts 200 bytes before the offset in the end record.
    QByteArray cut = rawZip({{.name = "a.txt", .data = noise(1000)}});
    cut.remove(100, 200); // the directory no longer lies where the end record says
    writeFile(archive(), cut);
    EXPECT_EQ(extractError(), ReadError);

    writeFile(archive(), "not an archive at all");
    EXPECT_EQ(extractError(), ReadError);
    EXPECT_FALSE(QFileInfo::exists(base()));
}

// ---- The validity test ----

TEST(ZipTest, LooksForTheEndSignatureInTheLast65535Bytes) {
    QTemporaryDir dir;
    const QByteArray signature("PK\x05\x06", 4);
    // The check looks for the signature and nothing more, which is why its four bytes alone pass.
    // At the boundary, 4 + 65,531 bytes put its start exactly 65,535 from the end and it is found;
    // one more byte of filler pushes its first byte out of the window.
    const struct {
        const char* label;
        QByteArray bytes;
        bool isZip;
    } cases[] = {
        {"empty", {}, false},
        {"too short", "PK\x05", false},
        {"signature alone", signature, true},
        {"text", "just some text in a file called .zip", false},
        {"signature at the very end", QByteArray(100, 'x') + signature, true},
        {"signature starting 65535 bytes from the end",
         QByteArray(10, 'x') + signature + QByteArray(65531, 'x'), true},
        {"signature starting 65536 bytes from the end",
         QByteArray(10, 'x') + signature + QByteArray(65532, 'x'), false},
        {"an older signature, earlier", signature + QByteArray(70000, 'x'), false},
    };
    for (const auto& c : cases) {
        // The label also serves as the file's name, so it must be unique and hold no slash.
        const QString path = dir.filePath(QString::fromLatin1(c.label));
        writeFile(path, c.bytes);
        EXPECT_EQ(ZipReader::isZipArchive(path), c.isZip) << c.label;
    }
    // A file that cannot be opened gives false and not an exception, which would fail the test.
    EXPECT_FALSE(ZipReader::isZipArchive(dir.filePath(u"missing.zip"_s)));
    EXPECT_FALSE(ZipReader::isZipArchive(dir.path())); // a folder cannot be read
}

} // namespace
