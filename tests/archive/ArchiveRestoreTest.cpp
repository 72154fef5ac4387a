/*
 * Restores zip archives into a temporary base folder and checks what is written, what is refused
 * and what is reported. A test writes an archive and its sidecar, whose text is the archive's MD5
 * passed through maskchars, then calls the fixture's restore, which runs restoreArchive with a
 * fixed clock and a recording observer. The parameterised suites each start from a good pair and
 * vary one thing: the pair itself, an entry's name, the kind of file, or a link that leads to the
 * pair. One observer serves all restores of a test, so its counts and wheel positions add up until
 * they are cleared.
 */
#include "kestrova/archive/ArchiveRestore.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/RestoreMarker.h"
#include "kestrova/platform/Error.h"

#include "PosixCalls.h"
#include "SystemFiles.h"
#include "TestFiles.h"
#include "ZipMakers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::maskchars;
using kestrova::archive::md5Hex;
using kestrova::archive::restoreArchive;
using kestrova::archive::TZipHeader;
using kestrova::archive::ZipProgress;
using kestrova::testing::rawZip;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

class RecordingObserver : public kestrova::archive::RestoreObserver {
public:
    void sidecarFound() override { ++sidecars; }
    void safetyCopyStarted() override { steps.push_back(u"safety copy started"_s); }
    void safetyCopyDone() override { steps.push_back(u"safety copy done"_s); }
    // Turns each event into the percentage the wheel would show, so wheel holds percentages and
    // not byte positions. Both lists grow together: wheel[i] belongs to names[i] as long as
    // neither is cleared alone.
    void progress(const QString& fileName, const TZipHeader& header, qint64 position) override {
        wheel.push_back(m_progress.onEvent(fileName, header, position));
        names.push_back(fileName);
    }

    int sidecars = 0;
    std::vector<QString> steps;
    std::vector<int> wheel;
    std::vector<QString> names;

private:
    // Remembers the last file name from one event to the next, and also from one restore to the
    // next within a test, which the wheel tests below depend on.
    ZipProgress m_progress;
};

struct FileState {
    QByteArray bytes;
    QDateTime lastWrite;
    // Compares the last-write time as well as the bytes, so a file restored with the right content
    // but the wrong time is a difference.
    bool operator==(const FileState&) const = default;
};

// Every file below root with its bytes and last-write time, by relative path.
std::map<QString, FileState> filesOf(const QString& root) {
    std::map<QString, FileState> files;
    // Without the Hidden and System filters, files such as Logs/.hidden-state would be missing
    // from both sides of a comparison, and their loss would go unnoticed.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = {readFile(path), QFileInfo(path).lastModified()};
    }
    return files;
}

// The names a folder holds as the file system stores them: on a file system that ignores letter
// case, "patients" exists whenever "Patients" does; only the stored spelling tells them apart.
QStringList storedNames(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A last-write time as an MS-DOS date and time keeps it: whole seconds, rounded down to even.
QDateTime dosResolution(const QDateTime& time) {
    const QTime t = time.time();
    // Integer division drops the odd second: 27 / 2 * 2 is 26, so 09:41:27.350 becomes 09:41:26.
    return QDateTime(time.date(), QTime(t.hour(), t.minute(), t.second() / 2 * 2));
}

class ArchiveRestoreTest : public ::testing::Test {
protected:
    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    QString source() const { return at(u"source"_s); }
    QString target() const { return at(u"target"_s); }
    QString archive() const { return at(u"source/backup/MvBcK 12-11-2018 20-59-00.zip"_s); }

    void makeDataTree() {
        // An odd second with milliseconds, so that the rounding of zip times really changes the
        // value. The files below shift it by different amounts to give them different times.
        const QDateTime odd(QDate(2019, 7, 14), QTime(9, 41, 27, 350));
        writeFile(source() + u"/Logs/2024/janvier.log"_s, "log line\n", odd);
        writeFile(source() + u"/Logs/.hidden-state"_s, "hidden", odd.addDays(-400));
        writeFile(source() + u"/Transfert/envoi.dat"_s, kestrova::testing::noise(150000),
                  odd.addSecs(3));
        writeFile(source() + u"/Patients/Cat0/Cmt/note.txt"_s, "note", odd.addSecs(1));
        writeFile(source() + u"/Patients/Cat1/Éléonore Müller.txt"_s, "accents", odd);
        writeFile(source() + u"/Patients/Cat2/vide.txt"_s, QByteArray(), odd);
        // The length is given because the first byte is zero; read as a C string, the content
        // would be empty.
        writeFile(source() + u"/Mvmtn/m.bin"_s, QByteArray("\x00\x01\x02", 3), odd);
        writeFile(source() + u"/destinataire.inf"_s, "dest", odd);
        // Spelt with a capital to show that settings files are recognised whatever their letter
        // case; the round trip expects it back under this spelling.
        writeFile(source() + u"/Index.inf"_s, "index", odd);
        writeFile(source() + u"/Confg.inf"_s, "never saved", odd);
    }

    void buildArchive() {
        QDir().mkpath(source() + u"/backup"_s);
        // Archives the tree as it is at this moment, so makeDataTree has to run first. The
        // milestones are ignored.
        kestrova::archive::buildBackup(source(), archive(), [](auto) {});
    }

    // Does not create the target folder, so tests can check whether the restore did. A refusal
    // returns false, while an error leaves as an exception and keeps m_result as it was.
    bool restore(const QString& archivePath, const QString& sidecarPath) {
        m_result = restoreArchive(target(), archivePath, sidecarPath, clock(), m_observer);
        // Set only after a successful restore; after a refusal it still holds the path of an
        // earlier success, if there was one.
        if (m_result)
            m_safetyCopy = m_result.safetyCopy;
        return bool(m_result);
    }
    // A fixed moment makes the safety copy's name predictable: a test can compute it with
    // makesafetyname and the same clock.
    kestrova::archive::Clock clock() const {
        return [] {
            return kestrova::testing::localMoment(2018, 11, 12, 20, 59, 0);
        };
    }
    bool restore() { return restore(archive(), archive() + u".ini"_s); }

    QTemporaryDir m_dir;
    RecordingObserver m_observer;
    std::optional<QString> m_safetyCopy;
    kestrova::archive::RestoreResult m_result;
};

TEST_F(ArchiveRestoreTest, BackupComesBackIdenticalIntoAnEmptyBaseFolder) {
    makeDataTree();
    buildArchive();
    QDir().mkpath(target());
    ASSERT_TRUE(restore());

    std::map<QString, FileState> expected;
    // Each pair is copied, because the time is rounded before it goes into the expected map. The
    // backup folder and Confg.inf are left out, since a backup does not contain them.
    for (auto [name, state] : filesOf(source())) {
        if (name.startsWith(u"backup/"_s) || name == u"Confg.inf"_s)
            continue;
        state.lastWrite = dosResolution(state.lastWrite);
        expected[name] = state;
    }
    std::map<QString, FileState> restored = filesOf(target());
    // The safety copy of the empty base folder: an archive without entries and its sidecar.
    const QString safetyCopy = QDir(target()).relativeFilePath(m_safetyCopy.value_or(QString()));
    // erase returns 1 only if the name was there, so these two lines check that the safety copy
    // and its sidecar exist and also take them out before the comparison.
    EXPECT_EQ(restored.erase(safetyCopy), 1u);
    EXPECT_EQ(restored.erase(safetyCopy + u".ini"_s), 1u);
    EXPECT_EQ(restored, expected);
    EXPECT_EQ(m_observer.sidecars, 1);
    EXPECT_EQ(QFileInfo(target() + u"/Mvmtn"_s).isDir(), true);
    // The fix-up finds "Patients" for "patients" and adds the comment folders the archive lacks.
    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE(QFileInfo(target() + u"/Patients/Cat%1/Cmt"_s.arg(n)).isDir()) << n;
    EXPECT_FALSE(storedNames(target()).contains(u"patients"_s));
}

TEST_F(ArchiveRestoreTest, ReplacesWhatTheArchiveHoldsAndLeavesTheRest) {
    makeDataTree();
    buildArchive();
    // Longer than the archived "log line", so any leftover of the old content would show after the
    // restore.
    writeFile(target() + u"/Logs/2024/janvier.log"_s, "a newer and longer line that goes away\n");
    writeFile(target() + u"/Logs/2024/février.log"_s, "not in the archive");
    // The target already has this folder in capitals. The archive's "Patients/..." entries must go
    // into it, and no second folder spelt "Patients" may appear beside it.
    writeFile(target() + u"/PATIENTS/Cat9/dossier.txt"_s, "kept");
    writeFile(target() + u"/Confg.inf"_s, "local settings");
    ASSERT_TRUE(restore());
    EXPECT_EQ(readFile(target() + u"/Logs/2024/janvier.log"_s), "log line\n");
    EXPECT_EQ(readFile(target() + u"/Logs/2024/février.log"_s), "not in the archive");
    EXPECT_EQ(readFile(target() + u"/PATIENTS/Cat9/dossier.txt"_s), "kept");
    EXPECT_EQ(readFile(target() + u"/PATIENTS/Cat0/Cmt/note.txt"_s), "note");
    EXPECT_EQ(readFile(target() + u"/Confg.inf"_s), "local settings");
    EXPECT_FALSE(storedNames(target()).contains(u"Patients"_s));
}

TEST_F(ArchiveRestoreTest, FixUpsCreateTheCommentFoldersWithoutAPatientsFolder) {
    QDir().mkpath(target());
    // The archive has no Patients entry and the target has no such folder in any spelling, so the
    // fix-up has to create "patients" itself, in lower case.
    const QByteArray zip = rawZip({{.name = "Mvmtn/m.txt", .data = "m"}});
    writeFile(at(u"a.zip"_s), zip);
    writeFile(at(u"a.zip.ini"_s), maskchars(md5Hex(at(u"a.zip"_s))).toUtf8());
    ASSERT_TRUE(restore(at(u"a.zip"_s), at(u"a.zip.ini"_s)));
    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE(QFileInfo(target() + u"/patients/Cat%1/Cmt"_s.arg(n)).isDir()) << n;
    EXPECT_TRUE(QFileInfo(target() + u"/Mvmtn/m.txt"_s).isFile());
}

// ---- The decision ----

struct DecisionCase {
    const char* label;
    // Prepares the pair from a good archive and its sidecar; returns the paths to restore.
    std::function<std::pair<QString, QString>(const QString& archive, const QString& sidecar)>
        prepare;
    // False stands for a refusal, where restoreArchive returns a false result; none of these cases
    // may throw.
    bool restored;
    // How often the observer was told of a sidecar. It is 0 when none is found at the given path,
    // and 1 also when the sidecar is then rejected.
    int sidecarsFound;
};

// The exact text of a good sidecar. It depends on the archive's bytes, so it has to be computed
// again after any change to them.
QByteArray maskedDigest(const QString& archive) {
    return maskchars(md5Hex(archive)).toUtf8();
}

std::vector<DecisionCase> decisionCases() {
    using Paths = std::pair<QString, QString>;
    return {
        {"MatchingPair",
         [](const QString& a, const QString& s) {
             return Paths{a, s};
         },
         true, 1},
        {"MissingSidecar",
         [](const QString& a, const QString& s) {
             QFile::remove(s);
             return Paths{a, s};
         },
         false, 0},
        {"SidecarOfAnotherArchive",
         [](const QString& a, const QString& s) {
             const QString other = a + u".other.zip"_s;
             writeFile(other, rawZip({{.name = "other.txt", .data = "other"}}));
             // A well-formed digest, but of a different file.
             writeFile(s, maskedDigest(other));
             return Paths{a, s};
         },
         false, 1},
        {"ArchiveOneByteShorter",
         [](const QString& a, const QString& s) {
             // The sidecar still holds the digest of the full archive, so losing one byte is
             // enough for a refusal.
             QFile(a).resize(QFileInfo(a).size() - 1);
             return Paths{a, s};
         },
         false, 1},
        {"TextFileWithMadeUpSidecar",
         [](const QString& a, const QString& s) {
             writeFile(a, "a text file given the .zip ending\n");
             // The digest matches this time, so the refusal can come only from the content not
             // being a zip archive.
             writeFile(s, maskedDigest(a));
             return Paths{a, s};
         },
         false, 1},
        {"SidecarWithByteOrderMark",
         [](const QString& a, const QString& s) {
             // The three bytes of a UTF-8 byte order mark are not skipped; they count as part of
             // the digest text and make it differ.
             writeFile(s, "\xEF\xBB\xBF" + maskedDigest(a));
             return Paths{a, s};
         },
         false, 1},
        {"UpperCaseDigitsBeforeMasking",
         [](const QString& a, const QString& s) {
             // The digits are raised to upper case before masking, so the masked text differs from
             // the one built from lower-case digits.
             writeFile(s, maskchars(md5Hex(a).toUpper()).toUtf8());
             return Paths{a, s};
         },
         false, 1},
        {"UnmaskedSidecar",
         [](const QString& a, const QString& s) {
             writeFile(s, md5Hex(a).toUtf8());
             return Paths{a, s};
         },
         false, 1},
        {"EmptySidecar",
         [](const QString& a, const QString& s) {
             // An empty sidecar still exists, so it is reported as found before the archive is
             // refused.
             writeFile(s, {});
             return Paths{a, s};
         },
         false, 1},
        {"SidecarWithLineFeed",
         [](const QString& a, const QString& s) {
             // The line ending is not part of the digest, so a sidecar that has passed through a
             // text editor still matches.
             writeFile(s, maskedDigest(a) + "\n");
             return Paths{a, s};
         },
         true, 1},
        {"SidecarWithCarriageReturnAndMore",
         [](const QString& a, const QString& s) {
             // Only the first line counts: the carriage return and all that follows it are
             // ignored.
             writeFile(s, maskedDigest(a) + "\r\nsecond line");
             return Paths{a, s};
         },
         true, 1},
        {"ArchiveRenamedAlone",
         [](const QString& a, const QString&) {
             // The sidecar keeps its old name, so there is none beside the renamed archive and the
             // observer hears of none.
             QFile::rename(a, a + u".renamed.zip"_s);
             return Paths{a + u".renamed.zip"_s, a + u".renamed.zip.ini"_s};
         },
         false, 0},
        {"ArchiveAndSidecarRenamedAlike",
         [](const QString& a, const QString& s) {
             // The digest covers the archive's bytes and not its name, so a pair renamed together
             // still matches.
             QFile::rename(a, a + u".renamed.zip"_s);
             QFile::rename(s, a + u".renamed.zip.ini"_s);
             return Paths{a + u".renamed.zip"_s, a + u".renamed.zip.ini"_s};
         },
         true, 1},
        {"SidecarNameInAnotherCase",
         [](const QString& a, const QString& s) {
             // The file on disk now ends in ".INI" while the path handed back ends in ".ini"; the
             // lookup must ignore letter case.
             QFile::rename(s, a + u".INI"_s);
             return Paths{a, s};
         },
         true, 1},
    };
}

class DecisionTest : public ArchiveRestoreTest,
                     public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTest, RestoresOnlyAMatchingZipArchive) {
    const QString a = at(u"pair/x.zip"_s);
    const QString s = at(u"pair/x.zip.ini"_s);
    writeFile(a, rawZip({{.name = "Logs/restored.txt", .data = "restored"}}));
    writeFile(s, maskedDigest(a));
    // Creates the target folder with one foreign file, which must survive both a restore and a
    // refusal.
    writeFile(target() + u"/kept.txt"_s, "kept");

    // The good pair is complete at this point, so prepare changes just the one thing its label
    // names. It may also return other paths than those it was given.
    const auto [archivePath, sidecarPath] = GetParam().prepare(a, s);
    EXPECT_EQ(restore(archivePath, sidecarPath), GetParam().restored);
    EXPECT_EQ(m_observer.sidecars, GetParam().sidecarsFound);
    EXPECT_EQ(readFile(target() + u"/kept.txt"_s), "kept");
    // A refusal extracts nothing and makes no fix-up.
    const QStringList expected =
        GetParam().restored ? QStringList{u"Logs"_s, u"backup"_s, u"kept.txt"_s, u"patients"_s}
                            : QStringList{u"kept.txt"_s};
    // "backup" appears only with an accepted restore, which puts the safety copy there; a refusal
    // must not even make that copy. The sort puts capitals first, hence Logs at the head of the
    // list.
    EXPECT_EQ(QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              expected);
}

INSTANTIATE_TEST_SUITE_P(Decision, DecisionTest, ::testing::ValuesIn(decisionCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ArchiveRestoreTest, SidecarWithoutItsArchiveIsTheOpenError) {
    const QString a = at(u"gone.zip"_s);
    // The text does not matter: the missing archive is an error, raised before any digest can be
    // compared.
    writeFile(a + u".ini"_s, QByteArray("whatever"));
    try {
        restore(a, a + u".ini"_s);
        FAIL() << "no error";
    } catch (const kestrova::platform::Error& error) {
        EXPECT_EQ(
            error.message(),
            u"Impossible d'ouvrir le fichier \"%1\". Le fichier spécifié est introuvable."_s.arg(
                a));
    }
    // The sidecar is reported before the archive is opened, so it counts even though the open
    // fails.
    EXPECT_EQ(m_observer.sidecars, 1);
    EXPECT_FALSE(QFileInfo::exists(target()));
}

// Said as a restore that stopped part-way, naming the safety copy, whose marker stays for the next
// start; the damaged entry's file keeps its content from before.
TEST_F(ArchiveRestoreTest, DamagedEntryAfterTheDecisionIsTheReadError) {
    const QString a = at(u"bad.zip"_s);
    // The first entry is good and the second carries a wrong checksum, so the fault appears after
    // something has already been written.
    writeFile(a, rawZip({{.name = "Logs/a.txt", .data = "a"},
                         {.name = "Logs/b.txt", .data = "b", .crc = 0xDEADBEEF}}));
    writeFile(a + u".ini"_s, maskedDigest(a));
    writeFile(target() + u"/Logs/b.txt"_s, "b before");
    // Computed beforehand with the clock the restore will use, so the message and the marker can
    // be compared with it.
    const QString safetyCopy =
        QFileInfo(kestrova::archive::makesafetyname(target(), clock())).fileName();
    try {
        restore(a, a + u".ini"_s);
        FAIL() << "no error";
    } catch (const kestrova::platform::Error& error) {
        EXPECT_EQ(error.message(), kestrova::archive::partlyRestoredText(
                                       u"Erreur de lecture du fichier zip"_s, safetyCopy));
    }
    // Entries finished before the damaged one stay restored; nothing is rolled back.
    EXPECT_EQ(readFile(target() + u"/Logs/a.txt"_s), "a");
    EXPECT_EQ(readFile(target() + u"/Logs/b.txt"_s), "b before");
    // The exact list also shows that no partly written file was left beside the two.
    EXPECT_EQ(QDir(target() + u"/Logs"_s).entryList(QDir::Files),
              (QStringList{u"a.txt"_s, u"b.txt"_s}));
    EXPECT_FALSE(QFileInfo::exists(target() + u"/patients"_s)); // no fix-up after a failure
    EXPECT_EQ(kestrova::archive::readRestoreMarker(target()), safetyCopy);
}

// A data tree may go deeper than the 260 characters Windows allows a path by default: such a file
// is saved and restored whole.
TEST_F(ArchiveRestoreTest, AFileDeeperThanTwoHundredSixtyCharactersIsSavedAndRestored) {
    makeDataTree();
    QString relative = u"Patients/Cat4"_s;
    // Starts at 13 characters and adds 31 a turn, so it stops after ten turns at 323. The length
    // comes from depth: each folder name has just 30 characters, well below the usual limit for a
    // single name.
    while (relative.size() < 300)
        relative += u"/dossier de suivi très détaillé"_s;
    relative += u"/fiche.txt"_s;
    writeFile(source() + u'/' + relative, "deep");
    // Confirms that the path really passes 260 characters, without which the test would show
    // nothing.
    ASSERT_GT(target().size() + relative.size(), 260);
    buildArchive();
    QDir().mkpath(target());
    ASSERT_TRUE(restore());
    EXPECT_EQ(readFile(target() + u'/' + relative), "deep");
}

// Mirovel, running, holds its files without sharing them: a file the restore cannot replace is
// left as it was, and the restore says which.
TEST_F(ArchiveRestoreTest, AFileAnotherProgramHoldsIsLeftAsItWasAndNamed) {
    if (!kestrova::testing::SystemHoldsFiles)
        GTEST_SKIP() << "Linux lets every program replace a file another one holds open";
    const QString a = at(u"held.zip"_s);
    writeFile(a, rawZip({{.name = "Logs/held.log", .data = "from the archive"}}));
    writeFile(a + u".ini"_s, maskedDigest(a));
    writeFile(target() + u"/Logs/held.log"_s, "held by Mirovel");
    kestrova::testing::HeldFile held(target() + u"/Logs/held.log"_s);
    ASSERT_TRUE(held.held());
    // Stays empty if the restore raises no error, and the check for the file name below then
    // fails.
    QString message;
    try {
        restore(a, a + u".ini"_s);
    } catch (const kestrova::platform::Error& error) {
        message = error.message();
    }
    // Released before the file is read back, because while it is held other readers are shut out.
    held.release();
    EXPECT_TRUE(message.contains(u"held.log"_s)) << message.toStdString();
    EXPECT_EQ(readFile(target() + u"/Logs/held.log"_s), "held by Mirovel");
}

// ---- The wheel ----

TEST(ZipProgress, WheelArithmetic) {
    // The percentage depends on the uncompressed size, so the other header fields keep their
    // defaults.
    const auto header = [](quint32 size) {
        TZipHeader h;
        h.UncompressedSize = size;
        return h;
    };
    // The order of the rows matters: a row whose name differs from the row above shows 0, and one
    // that repeats it shows position * 100 / size. For 0x7FFFFFFF of 0xFFFFFFFF the result is 49,
    // just under a half and truncated.
    const struct {
        const char* label;
        QString fileName;
        quint32 size;
        qint64 position;
        int wheel;
    } steps[] = {
        {"a new name starts at 0 whatever the position", u"/b/x"_s, 1000, 700, 0},
        {"same name: percent of the size", u"/b/x"_s, 1000, 700, 70},
        {"truncated toward zero", u"/b/x"_s, 3, 1, 33},
        {"just below the whole", u"/b/x"_s, 1000, 999, 99},
        {"the end", u"/b/x"_s, 1000, 1000, 100},
        {"64-bit: the product passes 32 bits", u"/b/x"_s, 0xFFFFFFFFu, 0xFFFFFFFFLL, 100},
        {"64-bit: the size is read unsigned", u"/b/x"_s, 0xFFFFFFFFu, 0x7FFFFFFFLL, 49},
        {"more than announced is passed on", u"/b/x"_s, 10, 30, 300},
        {"a name differing only in case is new", u"/b/X"_s, 10, 10, 0},
        {"zero size, nothing written", u"/b/X"_s, 0, 0, 0},
        {"zero size, bytes written", u"/b/X"_s, 0, 65536, 100},
    };
    // One object goes through all the rows, since it has to remember the name from the row before.
    ZipProgress progress;
    for (const auto& step : steps) {
        EXPECT_EQ(progress.onEvent(step.fileName, header(step.size), step.position), step.wheel)
            << step.label;
    }
}

TEST_F(ArchiveRestoreTest, WheelFollowsEachEntryAndCarriesTheLastNameToTheNextRestore) {
    const QString a = at(u"one.zip"_s);
    writeFile(a, rawZip({{.name = "Logs/empty.txt", .data = {}}}));
    writeFile(a + u".ini"_s, maskedDigest(a));
    ASSERT_TRUE(restore(a, a + u".ini"_s));
    EXPECT_EQ(m_observer.wheel, std::vector<int>{0});
    EXPECT_EQ(QFileInfo(target() + u"/Logs/empty.txt"_s).size(), 0);
    // The same single empty entry again: its only event repeats the last name, with size 0.
    ASSERT_TRUE(restore(a, a + u".ini"_s));
    EXPECT_EQ(m_observer.wheel, (std::vector<int>{0, 0}));

    const QString b = at(u"two.zip"_s);
    writeFile(b, rawZip({{.name = "Transfert/big.bin", .data = kestrova::testing::noise(200000)},
                         {.name = "Transfert/small.txt", .data = "s", .method = 0}}));
    writeFile(b + u".ini"_s, maskedDigest(b));
    // Clears the positions but not the name remembered by the observer's ZipProgress, which is
    // still that of empty.txt. The next file has another name, so its wheel starts at 0.
    m_observer.wheel.clear();
    ASSERT_TRUE(restore(b, b + u".ini"_s));
    // big.bin: 0 at the start, then each 64 KiB refill, then the end; small.txt: one event, new.
    EXPECT_EQ(m_observer.wheel.front(), 0);
    // The position before the last is the end of big.bin. The last belongs to small.txt, whose
    // single event brings a new name and therefore 0.
    EXPECT_EQ(m_observer.wheel[m_observer.wheel.size() - 2], 100);
    EXPECT_EQ(m_observer.wheel.back(), 0);
    // Leaves out the final element, the 0 of small.txt, since the positions may only rise within
    // one file.
    EXPECT_TRUE(std::is_sorted(m_observer.wheel.begin(), m_observer.wheel.end() - 1));
    // 200000 bytes are three full pieces of 65536 and a rest of 3392, hence four refills.
    EXPECT_EQ(m_observer.wheel.size(), 6u); // 4 refills of 200 KB of noise, the end, small.txt
}

TEST_F(ArchiveRestoreTest, DataDescriptorEntriesDoNotFailTheWheel) {
    const QString a = at(u"stream.zip"_s);
    kestrova::testing::runPython(uR"(
import sys, zipfile
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(sys.argv[1], 'wb') as raw, zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('Mvmtn/big.bin', bytes(range(256)) * 2000)
    z.writestr('Mvmtn/empty.txt', b'')
)"_s,
                                 {a});
    writeFile(a + u".ini"_s, maskedDigest(a));
    ASSERT_TRUE(restore(a, a + u".ini"_s));
    // Local headers give no sizes: the wheel shows 0 at each start and 100 once bytes are there.
    EXPECT_EQ(m_observer.wheel.front(), 0);
    EXPECT_EQ(m_observer.wheel[m_observer.wheel.size() - 2], 100);
    EXPECT_EQ(m_observer.wheel.back(), 0);
    // 256 bytes repeated 2000 times.
    EXPECT_EQ(readFile(target() + u"/Mvmtn/big.bin"_s).size(), 512000);
}

} // namespace

// ---- What a restore may write ----

namespace {

// The files of the base folder that are no part of the data tree, as a Mirovel folder holds them.
const std::map<QString, QByteArray> NotDataTree = {
    {u"kestrova"_s, "the program"},
    {u"mvcloud.lic"_s, "the account"},
    {u"transit"_s, "1"},
    {u"Confg.inf"_s, "local settings"},
    {u"Mirovel.exe"_s, "the host program"},
    {u"backup/older.zip"_s, "an older backup"},
};

struct CraftedCase {
    const char* label;
    QByteArray name; // the crafted entry, among genuine ones
};

std::vector<CraftedCase> craftedCases() {
    // Besides files outside the data tree, the rows cover the pair being read, paths that start in
    // a data folder but leave it, such as "Logs/../mvcloud.lic", and names Windows treats
    // specially. No row is limited to one platform, so names like "Logs/CON" must be skipped on
    // Linux too.
    return {
        {"TheProgramItself", "kestrova"},
        {"TheAccountFile", "mvcloud.lic"},
        {"TheStatusFile", "transit"},
        {"TheLocalSettings", "Confg.inf"},
        {"TheLocalSettingsInAnotherCase", "CONFG.INF"},
        {"AnotherRootFile", "Mirovel.exe"},
        {"ANewRootFile", "nouveau.txt"},
        {"ThroughADataFolder", "Logs/../mvcloud.lic"},
        {"AnOlderBackup", "backup/older.zip"},
        {"TheArchiveBeingRead", "backup/x.zip"},
        {"TheArchiveBeingReadInAnotherCase", "BACKUP/X.ZIP"},
        {"TheSidecarBeingRead", "backup/x.zip.ini"},
        {"ATemporaryFolder", "tempbck/x.zip"},
        {"AFileNamedLikeADataFolder", "Mvmtn"},
        {"DeviceCon", "Logs/CON"},
        {"DevicePrnWithAnExtension", "Logs/prn.txt"},
        {"DeviceAux", "Patients/Aux.tar.gz"},
        {"DeviceNul", "Patients/nul"},
        {"DeviceCom1", "Logs/COM1"},
        {"DeviceCom9WithAnExtension", "Logs/com9.log"},
        {"DeviceLpt1", "Logs/LPT1"},
        {"DeviceLpt9", "Logs/lPt9.dat"},
        {"DeviceAsAFolder", "Logs/con/x.txt"},
        {"DeviceWithSpacesBeforeItsExtension", "Logs/NUL  .txt"},
        {"AStream", "Logs/journal.log:secret"},
        {"AControlCharacter", "Logs/a\x01.txt"},
        {"ATab", "Logs/a\tb.txt"},
        {"ATrailingDot", "Logs/journal."},
        {"ATrailingSpace", "Logs/journal "},
        {"AFolderWithATrailingDot", "Patients/Cat0./x.txt"},
    };
}

class CraftedEntryTest : public ArchiveRestoreTest,
                         public ::testing::WithParamInterface<CraftedCase> {};

} // namespace

// A signed archive is no proof against someone who has the program: a crafted entry is skipped
// like one that leaves the base folder, and the data entries around it are restored.
TEST_P(CraftedEntryTest, IsSkippedAndTheDataEntriesAreRestored) {
    for (const auto& [name, bytes] : NotDataTree)
        writeFile(target() + u'/' + name, bytes);
    // The archive lies in the target's own backup folder, so an entry called "backup/x.zip" would
    // lead to the very file being read.
    const QString a = target() + u"/backup/x.zip"_s;
    // The crafted entry stands between two genuine ones, so the test also shows that skipping it
    // does not stop the restore.
    writeFile(a, rawZip({{.name = "Logs/journal.log", .data = "journal"},
                         {.name = GetParam().name, .data = "crafted"},
                         {.name = "index.inf", .data = "index"}}));
    // Kept from before the restore, to compare the pair byte for byte afterwards.
    const QByteArray archiveBytes = readFile(a);
    writeFile(a + u".ini"_s, maskedDigest(a));
    const QByteArray sidecarBytes = readFile(a + u".ini"_s);

    ASSERT_TRUE(restore(a, a + u".ini"_s));

    EXPECT_EQ(readFile(target() + u"/Logs/journal.log"_s), "journal");
    EXPECT_EQ(readFile(target() + u"/index.inf"_s), "index");
    EXPECT_EQ(readFile(a), archiveBytes);
    EXPECT_EQ(readFile(a + u".ini"_s), sidecarBytes);
    std::map<QString, FileState> after = filesOf(target());
    for (const auto& [name, bytes] : NotDataTree) {
        // Indexing a map creates a missing entry with empty bytes, so a file that was deleted
        // fails this comparison as well as one that was changed.
        EXPECT_EQ(after[name].bytes, bytes) << name.toStdString();
        after.erase(name);
    }
    const QString safetyCopy = QDir(target()).relativeFilePath(m_safetyCopy.value_or(QString()));
    // These four files are expected to exist; each is ticked off here so that the final list holds
    // only what came from the archive.
    for (const QString& name :
         QStringList{u"backup/x.zip"_s, u"backup/x.zip.ini"_s, safetyCopy, safetyCopy + u".ini"_s})
        EXPECT_EQ(after.erase(name), 1u) << name.toStdString();
    // What was skipped is said beside the archive, one a line with its reason.
    ASSERT_EQ(m_result.skipped.size(), 1u);
    const QByteArray log = after[u"backup/x.zip.restauration.log"_s].bytes;
    // Each line of the log ends with the reason and a Windows line ending. With one skipped entry
    // there must be exactly one line feed.
    const QByteArray line = " : " + m_result.skipped[0].reason.toUtf8() + "\r\n";
    EXPECT_TRUE(log.endsWith(line)) << log.data();
    EXPECT_EQ(log.count('\n'), 1);
    after.erase(u"backup/x.zip.restauration.log"_s);
    QStringList written;
    for (const auto& item : after)
        written.append(item.first);
    // Nothing else may be left, so a crafted entry that landed under a changed name would show
    // here. filesOf lists files only, so the empty comment folders do not appear. The map is
    // sorted with capitals first.
    EXPECT_EQ(written, (QStringList{u"Logs/journal.log"_s, u"index.inf"_s}));
}

INSTANTIATE_TEST_SUITE_P(Restore, CraftedEntryTest, ::testing::ValuesIn(craftedCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// The user may pick an archive inside a data folder: its own entries must not empty it.
TEST_F(ArchiveRestoreTest, AnArchiveInsideADataFolderIsNeitherWrittenNorItsSidecar) {
    const QString a = target() + u"/Transfert/reçu.zip"_s;
    // The first three entries lead to the pair: the archive by its plain name, the sidecar in
    // capitals, and the archive again through ".." and "." parts. The fourth is an ordinary
    // neighbour in the same folder and has to be restored.
    writeFile(a, rawZip({{.name = "Transfert/reçu.zip", .data = "would empty the archive"},
                         {.name = "TRANSFERT/REÇU.ZIP.INI", .data = "would spoil the pair"},
                         {.name = "Transfert/../Transfert/./reçu.zip", .data = "again"},
                         {.name = "Transfert/autre.txt", .data = "restored"}}));
    const QByteArray archiveBytes = readFile(a);
    writeFile(a + u".ini"_s, maskedDigest(a));

    ASSERT_TRUE(restore(a, a + u".ini"_s));
    EXPECT_EQ(readFile(a), archiveBytes);
    EXPECT_EQ(readFile(a + u".ini"_s), maskedDigest(a));
    EXPECT_EQ(readFile(target() + u"/Transfert/autre.txt"_s), "restored");
}

// ---- Only regular files are read ----

namespace {

struct NotAFileCase {
    const char* label;
    bool archive; // the archive, or else the sidecar, is replaced
    std::function<void(const QString& path)> make;
    // Why the case cannot exist on Windows; none when it can.
    const char* notOnWindows = nullptr;
};

void makeFifo(const QString& path) {
    // The regular file has to go first, because mkfifo fails when the path already exists.
    QFile::remove(path);
    ::mkfifo(QFile::encodeName(path).constData(), 0644);
}

std::vector<NotAFileCase> notAFileCases() {
    const auto folder = [](const QString& path) {
        QFile::remove(path);
        QDir().mkpath(path);
    };
    const auto device = [](const QString& path) {
        QFile::remove(path);
        // A link to a device that delivers zero bytes without end, so a restore that tried to read
        // it to its end would never finish.
        QFile::link(u"/dev/zero"_s, path);
    };
    constexpr const char* NoFifo = "Windows has no FIFO a folder could hold";
    constexpr const char* NoDevice =
        "no device can stand in a Windows folder (device names such as NUL are refused as entry "
        "names instead)";
    return {
        {"ArchiveIsAFifo", true, makeFifo, NoFifo},   {"SidecarIsAFifo", false, makeFifo, NoFifo},
        {"ArchiveIsAFolder", true, folder},           {"SidecarIsAFolder", false, folder},
        {"ArchiveIsADevice", true, device, NoDevice}, {"SidecarIsADevice", false, device, NoDevice},
    };
}

// Opens the FIFOs at path for writing until done is set: a reader that waits on one is let go (it
// reads an end of file) instead of holding the test for ever.
class FifoWatchdog {
public:
    explicit FifoWatchdog(QStringList paths)
        : m_thread([this, paths = std::move(paths)] {
              // The restore is expected to return within one second. Waiting three keeps the
              // watchdog out of a passing run, while a stuck one is let go and then fails the time
              // check.
              const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(3);
              while (!m_done) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  if (std::chrono::steady_clock::now() < patience)
                      continue;
                  for (const QString& path : paths) {
                      // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody is
                      // reading, so the watchdog cannot get stuck itself. A regular file among the
                      // paths is opened and closed with nothing written to it.
                      const int fd =
                          ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                      if (fd >= 0)
                          ::close(fd);
                  }
              }
          }) {}
    ~FifoWatchdog() {
        // The flag has to be set before the join, or the loop would never end. The thread sees it
        // after at most one sleep of 50 ms and a pass over the paths.
        m_done = true;
        m_thread.join();
    }
    // The thread's function holds this object's address, so a copy must not be possible.
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

private:
    // Declared before the thread, so that it is initialised by the time the thread first reads it.
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

class NotAFileTest : public ArchiveRestoreTest,
                     public ::testing::WithParamInterface<NotAFileCase> {};

} // namespace

TEST_P(NotAFileTest, IsRefusedAtOnce) {
    if (GetParam().notOnWindows)
        KESTROVA_SKIP_ON_WINDOWS(GetParam().notOnWindows);
    const QString a = at(u"pair/x.zip"_s);
    writeFile(a, rawZip({{.name = "Logs/restored.txt", .data = "restored"}}));
    writeFile(a + u".ini"_s, maskedDigest(a));
    // Replaces one file of the pair after the sidecar was written for the good archive, so the
    // kind of file is the only thing wrong.
    GetParam().make(GetParam().archive ? a : a + u".ini"_s);

    // Has to be running before the restore starts, because a restore that waits on a FIFO would
    // not return to this thread.
    const FifoWatchdog watchdog({a, a + u".ini"_s});
    const auto start = std::chrono::steady_clock::now();
    const bool restored = restore(a, a + u".ini"_s);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_FALSE(restored);
    EXPECT_LT(took, std::chrono::seconds(1));
    // No sidecar is reported in any of the cases, including those where the sidecar itself is a
    // regular file and the archive is not.
    EXPECT_EQ(m_observer.sidecars, 0);
    EXPECT_TRUE(m_observer.steps.empty());
    // The refusal comes before anything is prepared: no safety copy is started and the target
    // folder is not created.
    EXPECT_FALSE(QFileInfo::exists(target()));
}

INSTANTIATE_TEST_SUITE_P(Restore, NotAFileTest, ::testing::ValuesIn(notAFileCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- The pair is never written, whatever path leads to it ----

namespace {

struct LinkCase {
    const char* label;
    QByteArray entry; // an entry of the data tree that leads to the archive or its sidecar
    // Lays out the way there inside the base folder, beside "backup/x.zip" and its sidecar.
    std::function<void(const QString& base)> make;
    // Symbolic links may be unavailable on the machine, in which case the test skips; hard link
    // cases run regardless.
    bool symbolicLink = true; // or else a hard link
};

std::vector<LinkCase> linkCases() {
    // The returned function keeps the two pointers, which is fine for string literals because they
    // last as long as the program. Other strings would have to outlive the case.
    const auto link = [](const char* target, const char* name) {
        return [=](const QString& base) {
            QDir().mkpath(QFileInfo(base + u'/' + QLatin1StringView(name)).path());
            // The target is stored as written and resolved from the folder that holds the link:
            // from Logs, the archive is "../backup/x.zip". hardLink below instead takes both names
            // relative to the base folder.
            ASSERT_TRUE(kestrova::testing::makeSymbolicLink(QLatin1StringView(target),
                                                            base + u'/' + QLatin1StringView(name)));
        };
    };
    const auto hardLink = [](const char* existing, const char* name) {
        return [=](const QString& base) {
            QDir().mkpath(QFileInfo(base + u'/' + QLatin1StringView(name)).path());
            ASSERT_TRUE(kestrova::testing::makeHardLink(base + u'/' + QLatin1StringView(existing),
                                                        base + u'/' + QLatin1StringView(name)));
        };
    };
    // Adds a second condition to the folder link: the archive also loses its write permission.
    // This needs backup/x.zip to exist already, and the test writes it before calling make.
    const auto readOnly = [=](const QString& base) {
        link("backup", "Mvmtn")(base);
        QFile::setPermissions(base + u"/backup/x.zip"_s, QFile::ReadOwner | QFile::ReadGroup);
    };
    return {
        {"ArchiveThroughAFolderLink", "Mvmtn/x.zip", link("backup", "Mvmtn")},
        {"SidecarThroughAFolderLink", "Mvmtn/x.zip.ini", link("backup", "Mvmtn")},
        {"ArchiveThroughAFileLink", "Logs/copie.zip", link("../backup/x.zip", "Logs/copie.zip")},
        {"ArchiveThroughAHardLink", "Logs/copie.zip", hardLink("backup/x.zip", "Logs/copie.zip"),
         false},
        {"SidecarThroughAHardLink", "Logs/copie.ini",
         hardLink("backup/x.zip.ini", "Logs/copie.ini"), false},
        {"AReadOnlyArchiveThroughAFolderLink", "Mvmtn/x.zip", readOnly},
    };
}

class LinkTest : public ArchiveRestoreTest, public ::testing::WithParamInterface<LinkCase> {};

} // namespace

TEST_P(LinkTest, LeavesTheArchiveAndItsSidecarWhole) {
    if (GetParam().symbolicLink && !kestrova::testing::symbolicLinksWork())
        GTEST_SKIP() << kestrova::testing::NoSymbolicLinks;
    const QString a = target() + u"/backup/x.zip"_s;
    writeFile(a, rawZip({{.name = "Logs/journal.log", .data = "journal"},
                         {.name = GetParam().entry, .data = "would spoil the pair"},
                         {.name = "index.inf", .data = "index"}}));
    writeFile(a + u".ini"_s, maskedDigest(a));
    const QByteArray archiveBytes = readFile(a);
    const QByteArray sidecarBytes = readFile(a + u".ini"_s);
    // The links are made after the pair is written and its bytes are kept, so the comparison below
    // is with the untouched files.
    GetParam().make(target());

    ASSERT_TRUE(restore(a, a + u".ini"_s));

    // The pair must be whole even though the entry's path lies in a data folder and names neither
    // file: what counts is the file the path leads to.
    EXPECT_EQ(readFile(a), archiveBytes);
    EXPECT_EQ(readFile(a + u".ini"_s), sidecarBytes);
    EXPECT_EQ(readFile(target() + u"/Logs/journal.log"_s), "journal");
    EXPECT_EQ(readFile(target() + u"/index.inf"_s), "index");
    // The skipped entry raised no progress event.
    EXPECT_EQ(std::set<QString>(m_observer.names.begin(), m_observer.names.end()),
              (std::set<QString>{target() + u"/Logs/journal.log"_s, target() + u"/index.inf"_s}));
}

INSTANTIATE_TEST_SUITE_P(Restore, LinkTest, ::testing::ValuesIn(linkCases()),
                         [](const auto& info) { return std::string(info.param.label); });
