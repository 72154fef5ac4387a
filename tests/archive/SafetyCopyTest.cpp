/*
 * Restores a small archive, made from another tree, over today's data and checks the safety copy
 * that is taken first. The tests follow that copy through its life: the name it gets, its use as
 * an archive to restore from, the removal of older copies after a success, and its disposal when
 * the restore fails. The fixture supplies both trees and a clock that tests move by hand, because
 * safety copies are named by the second. Each test sets up today's data or the backup folder
 * before it restores or asks for a name.
 */
#include "kestrova/archive/SafetyCopy.h"

#include "kestrova/archive/ArchiveRestore.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/TemporaryName.h"
#include "kestrova/platform/Error.h"

#include "ChildProcess.h"
#include "PosixCalls.h"
#include "TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::restoreArchive;
using kestrova::archive::safetyCopyPath;
using kestrova::testing::dataOf;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

// Counts starts and ends separately, so a test can tell a safety copy that was begun from one that
// was completed. The counts add up over the restores of one test.
class QuietObserver : public kestrova::archive::RestoreObserver {
public:
    void sidecarFound() override {}
    void safetyCopyStarted() override { ++started; }
    void safetyCopyDone() override { ++done; }
    void progress(const QString&, const kestrova::archive::TZipHeader&, qint64) override {}
    int started = 0;
    int done = 0;
};

class SafetyCopyTest : public ::testing::Test {
protected:
    QString base() const { return m_dir.filePath(u"mirovel"_s); }
    QString at(const QString& relative) const { return base() + u'/' + relative; }
    // The clock reads m_now at each call, so a test that advances m_now moves the clocks already
    // handed out too. It refers to the fixture and must not outlive it.
    kestrova::archive::Clock clock() const {
        return [this] {
            return m_now;
        };
    }

    // Yesterday's backup, made elsewhere, to be restored over today's data.
    QString yesterdaysBackup() {
        const QString other = m_dir.filePath(u"yesterday"_s);
        writeFile(other + u"/Logs/journal.log"_s, "yesterday's journal");
        writeFile(other + u"/Patients/Cat0/dossier.txt"_s, "yesterday's file");
        writeFile(other + u"/index.inf"_s, "yesterday's index");
        for (const QString& folder : {u"Transfert"_s, u"Mvmtn"_s})
            QDir().mkpath(other + u'/' + folder);
        const QString archive = m_dir.filePath(u"hier.zip"_s);
        // The build also leaves the sidecar hier.zip.ini beside the archive, which the restores
        // below pass in.
        kestrova::archive::buildBackup(other, archive, [](auto) {});
        return archive;
    }

    // Today's data, with a data folder and two settings files missing.
    void todaysData() {
        // Longer than the journal it is replaced by, so leftover bytes at the end would show.
        writeFile(at(u"Logs/journal.log"_s), "today's journal, longer than yesterday's");
        writeFile(at(u"Logs/nouveau.log"_s), "made today");
        // Random bytes hardly compress, so an archive of today's data stays well above the 64 KiB
        // that the full disk test allows.
        writeFile(at(u"Patients/Cat0/dossier.txt"_s), kestrova::testing::randomBytes(100000));
        writeFile(at(u"Transfert/envoi.dat"_s), "to send");
        writeFile(at(u"index.inf"_s), "today's index");
        writeFile(at(u"utilisateur.inf"_s), "user");
        writeFile(at(u"Confg.inf"_s), "never saved");
        QDir().mkpath(at(u"backup"_s));
    }

    QTemporaryDir m_dir;
    std::time_t m_now = kestrova::testing::localMoment(2018, 11, 12, 20, 59, 0);
    QuietObserver m_observer;
};

} // namespace

TEST_F(SafetyCopyTest, ItRestoresTodaysDataByteForByte) {
    todaysData();
    // Taken before the first restore, as it is the reference for the second one.
    const std::map<QString, QByteArray> today = dataOf(base());
    const QString archive = yesterdaysBackup();

    const auto restored = restoreArchive(base(), archive, archive + u".ini"_s, clock(), m_observer);
    ASSERT_TRUE(restored);
    const QString safetyCopy = restored.safetyCopy;
    // The clock has not moved since the restore, so the same name can be worked out again here.
    EXPECT_EQ(safetyCopy, kestrova::archive::makesafetyname(base(), clock()));
    EXPECT_TRUE(QFileInfo(safetyCopy).fileName().startsWith(u"MvSecu "_s));
    EXPECT_EQ(m_observer.started, 1);
    EXPECT_EQ(m_observer.done, 1);
    EXPECT_EQ(readFile(at(u"Logs/journal.log"_s)), "yesterday's journal");
    EXPECT_FALSE(QFileInfo::exists(at(u"Mvmtn"_s))); // the missing folder stays missing
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));

    // One second later, so the safety copy made by this second restore is not named after the same
    // moment as the archive it restores.
    m_now += 1;
    ASSERT_TRUE(restoreArchive(base(), safetyCopy, safetyCopy + u".ini"_s, clock(), m_observer));
    // Not const, because looking up a missing name with [] inserts an empty value. No file of
    // today's is empty, so a lost file fails the comparison. Files that were not there today are
    // not looked at.
    std::map<QString, QByteArray> now = dataOf(base());
    for (const auto& [name, bytes] : today)
        EXPECT_EQ(now[name], bytes) << name.toStdString();
}

TEST_F(SafetyCopyTest, ItNeverTakesTheNameOfAFileThatExists) {
    QDir().mkpath(at(u"backup"_s));
    const QString plain = kestrova::archive::makesafetyname(base(), clock());
    // Drops the four characters of ".zip", so that a number can be put before the extension.
    const QString stem = plain.chopped(4);
    // A name counts as taken when the archive, its .ini or its .log exists, whatever the case of
    // the letters. The number then rises from 2 until the whole set is free: with the plain name
    // and (2) taken, the result is (3).
    const struct {
        const char* what;
        QStringList existing;
        QString expected;
    } cases[] = {
        {"nothing of that name", {}, plain},
        {"the archive being restored, made in the same second", {plain}, stem + u" (2).zip"_s},
        {"a sidecar alone", {plain + u".ini"_s}, stem + u" (2).zip"_s},
        {"a list of left-out files, in another case", {stem + u".ZIP.LOG"_s}, stem + u" (2).zip"_s},
        {"two earlier safety copies of that second",
         {plain, stem + u" (2).zip"_s, stem + u" (2).zip.ini"_s},
         stem + u" (3).zip"_s},
    };
    // The folder is emptied for each case, or files from an earlier one would push the number up.
    for (const auto& c : cases) {
        QDir(at(u"backup"_s)).removeRecursively();
        QDir().mkpath(at(u"backup"_s));
        for (const QString& path : c.existing)
            writeFile(path, "taken");
        EXPECT_EQ(safetyCopyPath(base(), clock()), c.expected) << c.what;
    }
}

// Only the three newest safety copies stay once a restore has succeeded; a refused one removes
// none.
TEST_F(SafetyCopyTest, ARestoreThatSucceedsKeepsTheThreeNewestSafetyCopies) {
    todaysData();
    const QString archive = yesterdaysBackup();
    // The copies are dated 5 to 8 November in both name and modification time. The time has to be
    // set by hand, since files written in one run would otherwise all be of the same age.
    const QDateTime monday = QDateTime(QDate(2018, 11, 5), QTime(9, 0));
    QStringList older;
    for (int day = 0; day < 4; ++day) {
        const QString copy = at(u"backup/MvSecu 0%1-11-2018 09-00-00.zip"_s.arg(5 + day));
        for (const QString& path : QStringList{copy, copy + u".ini"_s, copy + u".log"_s}) {
            writeFile(path, "an earlier safety copy");
            QFile file(path);
            // ReadWrite gives the open file that setFileTime needs without cutting its contents,
            // as WriteOnly alone would.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(monday.addDays(day), QFileDevice::FileModificationTime));
        }
        older << copy;
    }
    const QString backup = at(u"backup/MvBcK 01-11-2018 09-00-00.zip"_s);
    writeFile(backup, "a backup, never removed");

    // There is no sidecar at this path, so the restore is refused and the older copies must all
    // survive it.
    ASSERT_FALSE(restoreArchive(base(), archive, archive + u".nope"_s, clock(), m_observer));
    for (const QString& copy : older)
        EXPECT_TRUE(QFileInfo::exists(copy)) << "a refused restore removed " << copy.toStdString();

    const auto restored = restoreArchive(base(), archive, archive + u".ini"_s, clock(), m_observer);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(QFileInfo::exists(restored.safetyCopy));
    EXPECT_TRUE(QFileInfo::exists(restored.safetyCopy + u".ini"_s));
    // Days 2 and 3, the 7th and 8th, stay and with today's copy make three. The 5th and 6th go
    // together with their .ini and .log files.
    for (int day = 0; day < 4; ++day) {
        const bool kept = day >= 2; // the two newest earlier ones, beside today's
        for (const QString& path :
             QStringList{older[day], older[day] + u".ini"_s, older[day] + u".log"_s})
            EXPECT_EQ(QFileInfo::exists(path), kept) << path.toStdString();
    }
    // Its name carries an earlier date than any safety copy here, yet it stays: only safety copies
    // are thinned out.
    EXPECT_TRUE(QFileInfo::exists(backup));
}

// The archive being restored stays, even when it is an old safety copy: its data are in place now.
TEST_F(SafetyCopyTest, TheSafetyCopyRestoredStaysWhateverItsAge) {
    todaysData();
    const QString old = at(u"backup/MvSecu 01-11-2018 09-00-00.zip"_s);
    // Must run before the next line, because this call creates the sidecar copied there.
    ASSERT_TRUE(QFile::copy(yesterdaysBackup(), old));
    ASSERT_TRUE(QFile::copy(m_dir.filePath(u"hier.zip.ini"_s), old + u".ini"_s));
    for (const QString& path : QStringList{old, old + u".ini"_s}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2018, 11, 1), QTime(9, 0)),
                                     QFileDevice::FileModificationTime));
    }
    // Four restores, each one second later, make four safety copies with names of their own, one
    // more than are kept. The first of them has to go, while the far older archive being restored
    // stays.
    for (int restore = 0; restore < 4; ++restore) {
        m_now += 1;
        ASSERT_TRUE(restoreArchive(base(), old, old + u".ini"_s, clock(), m_observer));
    }
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(old + u".ini"_s));
    // The pattern ends in .zip, so sidecars and logs are not counted.
    const QStringList copies =
        QDir(at(u"backup"_s)).entryList({u"MvSecu *.zip"_s}, QDir::Files, QDir::Name);
    EXPECT_EQ(copies.size(), 4) << copies.join(u", "_s).toStdString(); // three new, the old one
}

// A full disk (the child's files cannot grow past 64 KiB): the copy's archive cannot hold today's
// data, so nothing is extracted and nothing of the copy stays.
TEST_F(SafetyCopyTest, ACopyThatFailsExtractsNothingAndLeavesNothing) {
    todaysData();
    const std::map<QString, QByteArray> today = dataOf(base());
    const QString archive = yesterdaysBackup();

    KESTROVA_SKIP_ON_WINDOWS("a full disk is shown by a forked child's file size limit");
    // The archive was built before this, in the parent, because the size limit holds for the child
    // alone. The 100000 random bytes of the patient file cannot fit in 65536.
    const auto child = kestrova::testing::runInChild(64 * 1024, [&] {
        try {
            restoreArchive(base(), archive, archive + u".ini"_s, clock(), m_observer);
        } catch (const kestrova::platform::Error& error) {
            return error.message().toUtf8();
        }
        // The child returns normally in either case, so its output and not its exit code tells a
        // failed copy from a restore that went through.
        return QByteArray("restored");
    });

    ASSERT_EQ(child.exitCode, 0);
    // The parent works out the same path as the child because the clock stands still and the child
    // left nothing behind. A leftover archive would move the expected name on to (2).
    EXPECT_EQ(QString::fromUtf8(child.output),
              u"Impossible d'écrire dans le fichier \"%1\". La taille du fichier dépasse la limite "
              u"autorisée et ne peut pas être enregistrée."_s.arg(kestrova::archive::temporaryPath(
                  kestrova::archive::safetyCopyPath(base(), clock()))));
    EXPECT_EQ(dataOf(base()), today);
    EXPECT_TRUE(QDir(at(u"backup"_s)).isEmpty());
}

// The archive's digest is checked while the copy is made: an archive that no longer matches its
// sidecar (one byte added, one byte changed) is refused, its copy discarded, today's data as it
// was.
TEST_F(SafetyCopyTest, AnArchiveThatDoesNotMatchItsSidecarDiscardsTheCopyAndTouchesNothing) {
    todaysData();
    // Shows that discarding the failed copy leaves other backups in the folder alone.
    writeFile(at(u"backup/earlier.zip"_s), "an earlier backup");
    const std::map<QString, QByteArray> today = dataOf(base());
    const QString archive = yesterdaysBackup();
    const QByteArray whole = readFile(archive);
    QByteArray changed = whole;
    // Flips one bit and keeps the length, so a size check alone would not notice. The other
    // variant keeps the original bytes and only adds one.
    changed[40] = char(changed[40] ^ 1);
    for (const QByteArray& altered : {QByteArray(whole + "!"), changed}) {
        // Only the archive is rewritten; the sidecar still describes the original, which is what
        // makes the two disagree.
        writeFile(archive, altered);
        EXPECT_FALSE(restoreArchive(base(), archive, archive + u".ini"_s, clock(), m_observer));
        EXPECT_EQ(dataOf(base()), today);
        EXPECT_EQ(QDir(at(u"backup"_s)).entryList(QDir::Files), QStringList{u"earlier.zip"_s});
        EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));
    }
    // One start for each altered archive and no end: the copy is already under way when the
    // mismatch is found, and is dropped before it counts as done.
    EXPECT_EQ(m_observer.started, 2);
    EXPECT_EQ(m_observer.done, 0);
}
