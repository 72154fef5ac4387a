/*
 * Runs buildBackup on real files in a temporary folder and judges it by what it leaves on disk. A
 * test lays out a data tree, builds, then checks the archive, the masked MD5 sidecar (.ini), the
 * list of left-out files (.log) and the staging folder tempdata. Two hooks let a test look at or
 * disturb a build under way: the milestone callback and BackupOptions::beforeFileCopy. Archives
 * are checked with unzip, Python and md5sum, or against one made by ZipWriter directly. Builds
 * that need a file size limit run in a forked child, which hands its result back as bytes.
 */
#include "kestrova/archive/BackupBuilder.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/ZipFormat.h"
#include "kestrova/archive/ZipWriter.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"

#include "ChildProcess.h"
#include "PosixCalls.h"
#include "SystemFiles.h"
#include "TestFiles.h"
#include "ZipCheckers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::BackupMilestone;
using kestrova::archive::BackupOptions;
using kestrova::archive::buildBackup;
using kestrova::archive::leftOutLogPath;
using kestrova::archive::maskchars;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

// Each test gets its own temporary folder, which serves as the base folder of the backup and also
// holds the archive's folder. The fixture creates neither the data tree nor "backup": a test must
// make both before building, since a missing data folder or archive folder is an error.
class BackupBuilderTest : public ::testing::Test {
protected:
    QString base() const { return m_dir.path(); }
    QString at(const QString& relative) const { return m_dir.filePath(relative); }

    // A Mirovel folder with a little of everything a backup has to get right.
    void makeDataTree() {
        writeFile(at(u"Logs/2024/janvier.log"_s), "log line\n");
        writeFile(at(u"Logs/.hidden-state"_s), "hidden");
        // 70000 bytes is more than a 16-bit size can express (65535), and a single repeated letter
        // compresses very well.
        writeFile(at(u"Transfert/envoi.dat"_s), QByteArray(70000, 'x'));
        writeFile(at(u"Patients/Cat0/Cmt/note.txt"_s), "note");
        writeFile(at(u"Patients/Cat1/Éléonore Müller.txt"_s), "accents");
        QDir().mkpath(at(u"Patients/Cat3/Cmt"_s)); // empty: leaves no trace
        // The length is given because the bytes start with a NUL: without it QByteArray would stop
        // there and the file would be empty.
        writeFile(at(u"Mvmtn/m.bin"_s), QByteArray("\x00\x01\x02", 3));
        writeFile(at(u"destinataire.inf"_s), "dest");
        writeFile(at(u"Index.inf"_s), "index, stored with a capital");
        writeFile(at(u"patient.inf"_s), "patient");
        writeFile(at(u"utilisateur.inf"_s), "user");
        // This file and other.inf lie beside the settings files but must not show up in the
        // archive; completeEntries and the order test both count on their absence.
        writeFile(at(u"Confg.inf"_s), "never saved");
        writeFile(at(u"other.inf"_s), "not part of the data tree");
    }

    // The space in the name also checks that the path reaches the external tools as one argument.
    // The sidecar and the list take this full name and add .ini and .log.
    QString archivePath() const { return at(u"backup/MvBcK test.zip"_s); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(BackupBuilderTest, ArchivesTheDataTreeInOrderForOtherTools) {
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    std::vector<BackupMilestone> milestones;
    buildBackup(base(), archivePath(), [&](BackupMilestone m) { milestones.push_back(m); });

    // Filled with the tool's output, so that a failure shows what unzip complained about.
    QString said;
    EXPECT_TRUE(kestrova::testing::unzipTest(archivePath(), &said)) << said.toStdString();
    const auto report = kestrova::testing::pythonZipCheck(archivePath());
    ASSERT_TRUE(report.ok) << report.output.toStdString();

    const QStringList settings{u"destinataire.inf"_s, u"Index.inf"_s, u"patient.inf"_s,
                               u"utilisateur.inf"_s};
    QStringList folderEntries{u"Logs/2024/janvier.log"_s,
                              u"Logs/.hidden-state"_s,
                              u"Transfert/envoi.dat"_s,
                              u"Patients/Cat0/Cmt/note.txt"_s,
                              u"Patients/Cat1/Éléonore Müller.txt"_s,
                              u"Mvmtn/m.bin"_s};
    // Six folder files and four settings make ten entries. An entry for the empty
    // Patients/Cat3/Cmt, or for Confg.inf or other.inf, would raise the count. This is an ASSERT
    // because the slices below rely on the size.
    ASSERT_EQ(report.names.size(), folderEntries.size() + settings.size());
    // The settings files come last, in their fixed order.
    EXPECT_EQ(report.names.mid(folderEntries.size()), settings);
    // The folders' files come first, each folder's files together (a depth-first walk).
    QStringList firstPart = report.names.mid(0, folderEntries.size());
    // Both lists are sorted before comparing, so the order of files inside a folder is left open;
    // the loop below checks the grouping that does matter.
    QStringList sortedFirst = firstPart;
    sortedFirst.sort();
    folderEntries.sort();
    EXPECT_EQ(sortedFirst, folderEntries);
    // A folder's entries are contiguous when the span from first to last equals their number.
    // Entries at 3 and 4 give 4 - 3 + 1 = 2 for 2 files; at 3 and 5 the span is 3 and the check
    // fails. A folder that is not found fails too: -1 - (-1) + 1 is 1, against a count of 0.
    for (const QString& folder : {u"Logs/"_s, u"Patients/"_s, u"Patients/Cat0/"_s}) {
        qsizetype first = -1, last = -1, count = 0;
        for (qsizetype i = 0; i < firstPart.size(); ++i) {
            if (firstPart[i].startsWith(folder)) {
                if (first < 0)
                    first = i;
                last = i;
                ++count;
            }
        }
        EXPECT_EQ(last - first + 1, count) << folder.toStdString() << " is split";
    }

    // Comparing the whole vector checks the order and also that no milestone is reported twice or
    // skipped.
    EXPECT_EQ(milestones, (std::vector<BackupMilestone>{
                              BackupMilestone::ArchiveCreated, BackupMilestone::ExtraFilesCollected,
                              BackupMilestone::ExtraFilesAdded, BackupMilestone::DigestComputed}));
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));
}

TEST_F(BackupBuilderTest, SidecarUnmasksToTheArchivesMd5) {
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    const QString masked = buildBackup(base(), archivePath(), [](BackupMilestone) {}).md5;

    const QByteArray sidecar = readFile(archivePath() + u".ini"_s);
    // The sidecar is the bare masked text: no byte order mark, no line end. Its size is counted in
    // UTF-16 units after decoding, since the masked characters take several bytes each.
    EXPECT_FALSE(sidecar.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(sidecar.contains('\n') || sidecar.contains('\r'));
    const QString text = QString::fromUtf8(sidecar);
    ASSERT_EQ(text.size(), 32);
    EXPECT_EQ(text, masked);

    const auto md5sum = kestrova::testing::run(u"md5sum"_s, {archivePath()});
    ASSERT_EQ(md5sum.exitCode, 0);
    // Applying maskchars to the masked text gives the digest back, so the same function masks and
    // unmasks here. md5sum prints the 32 hex digits first and the file name after them, hence
    // left(32).
    EXPECT_EQ(maskchars(text), md5sum.output.left(32));
}

TEST_F(BackupBuilderTest, EachMilestoneSeesTheFilesInTheirStateOfThatStep) {
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    // With an older pair in place, a build that wrote straight to the final names would be caught
    // at the first milestone.
    writeFile(archivePath(), "an older archive of the same name");
    writeFile(archivePath() + u".ini"_s, "an older sidecar");
    // The older pair stays whole until the new one, written under other names, replaces it.
    const auto olderPairIsWhole = [&] {
        EXPECT_EQ(readFile(archivePath()), "an older archive of the same name");
        EXPECT_EQ(readFile(archivePath() + u".ini"_s), "an older sidecar");
    };
    const QString temporaryArchive = kestrova::archive::temporaryPath(archivePath());
    const QString temporarySidecar = kestrova::archive::temporaryPath(archivePath() + u".ini"_s);
    buildBackup(base(), archivePath(), [&](BackupMilestone m) {
        // Runs at every milestone, the last included: even once the digest is known, the final
        // names still hold the older files.
        olderPairIsWhole();
        switch (m) {
        case BackupMilestone::ArchiveCreated:
            EXPECT_EQ(QFileInfo(temporaryArchive).size(), 0);
            break;
        case BackupMilestone::ExtraFilesCollected:
            // The staging folder is already gone when the settings files have been collected, so
            // the data folders no longer need it from this step on.
            EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));
            break;
        case BackupMilestone::ExtraFilesAdded:
            EXPECT_FALSE(QFileInfo::exists(temporarySidecar));
            break;
        case BackupMilestone::DigestComputed:
            // Existence is checked on its own because QFileInfo::size() is 0 for a missing file as
            // well. The sidecar is created before this callback and gets its text after it.
            EXPECT_TRUE(QFileInfo::exists(temporarySidecar));
            EXPECT_EQ(QFileInfo(temporarySidecar).size(), 0);
            break;
        }
    });
    // 32 masked characters of 3 UTF-8 bytes each make 96 bytes; a plain hex digest would take only
    // 32.
    EXPECT_EQ(QFileInfo(archivePath() + u".ini"_s).size(), 32 * 3);
    EXPECT_FALSE(QFileInfo::exists(temporaryArchive));
    EXPECT_FALSE(QFileInfo::exists(temporarySidecar));
}

// The four data folders must exist, even empty, while the settings files may all be absent. An
// archive without entries is just the ZIP end of central directory record, 22 bytes when it has no
// comment. The sidecar keeps its usual 96 bytes, as a digest has the same length whatever it
// covers.
TEST_F(BackupBuilderTest, EmptyDataTreeGivesTheEndRecordAlone) {
    for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s})
        QDir().mkpath(at(folder));
    QDir().mkpath(at(u"backup"_s));
    buildBackup(base(), archivePath(), [](BackupMilestone) {});
    EXPECT_EQ(QFileInfo(archivePath()).size(), 22);
    EXPECT_EQ(QFileInfo(archivePath() + u".ini"_s).size(), 96);
}

TEST_F(BackupBuilderTest, MissingFolderStopsAtTheCopyAndLeavesWhatWasCopied) {
    makeDataTree();
    // Mvmtn is the last folder copied, so the other three have been handled when its absence is
    // noticed.
    QDir(at(u"Mvmtn"_s)).removeRecursively();
    QDir().mkpath(at(u"backup"_s));
    try {
        buildBackup(base(), archivePath(), [](BackupMilestone) {});
        // FAIL() returns from the test, so reaching this line without an exception ends it with an
        // error.
        FAIL() << "no error";
    } catch (const kestrova::platform::Error& error) {
        EXPECT_EQ(error.message(), u"Impossible de trouver le chemin spécifié"_s);
    }
    EXPECT_EQ(QFileInfo(archivePath()).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(archivePath() + u".ini"_s));
    // After this error the staging folder stays, with the small files on disk in it, whatever the
    // copy may have held in memory until then. Cleaning up on this path, or not writing those
    // files, would break these checks.
    EXPECT_EQ(readFile(at(u"tempdata/Logs/2024/janvier.log"_s)), "log line\n");
    EXPECT_TRUE(QFileInfo(at(u"tempdata/Transfert"_s)).isDir());
    EXPECT_TRUE(QFileInfo(at(u"tempdata/Patients/Cat0/Cmt/note.txt"_s)).isFile());
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata/Mvmtn"_s)));
}

TEST_F(BackupBuilderTest, LeftoverStagingFilesAreNotArchivedAgain) {
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    // The path mirrors the data tree under tempdata, as an interrupted run would leave it.
    // Archiving the staging folder as found would bring this file back under Patients/.
    writeFile(at(u"tempdata/Patients/deleted since.txt"_s), "stale");
    buildBackup(base(), archivePath(), [](BackupMilestone) {});
    const auto report = kestrova::testing::pythonZipCheck(archivePath());
    ASSERT_TRUE(report.ok);
    EXPECT_FALSE(report.names.contains(u"Patients/deleted since.txt"_s));
}

TEST_F(BackupBuilderTest, MissingArchiveFolderIsAnError) {
    makeDataTree();
    EXPECT_THROW(buildBackup(base(), at(u"nowhere/x.zip"_s), [](BackupMilestone) {}),
                 kestrova::platform::Error);
    // The error must not leave a staging folder behind.
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));
}

namespace {

// Reads the entries back from the archive's central directory, which gives the test CRCs, sizes,
// times and attributes to compare, beyond the names.
std::vector<kestrova::archive::zip::Entry> entriesOf(const QString& archive) {
    kestrova::platform::File file(archive, kestrova::platform::File::Mode::Read);
    return kestrova::archive::zip::readCentralDirectory(file).entries;
}

} // namespace

// More small files than the copy holds in memory at once, and a file of several blocks: whether
// its bytes came along from the copy or were read again from the staging folder, each entry is
// what the archive writer makes of the file itself.
TEST_F(BackupBuilderTest, EveryEntryIsItsFileWhetherItsBytesCameFromTheCopyOrTheDisk) {
    // Each file has 250 to 349 repeats of 13 bytes plus its number, so about 3.2 to 4.5 KB, and
    // some 9 MB for all 2400. Files 0 and 100 have equally many repeats; only the number at the
    // end tells them apart, so bytes swapped between entries change a CRC.
    for (int i = 0; i < 2400; ++i) {
        writeFile(at(u"Patients/Cat%1/fiche%2.txt"_s.arg(i % 10).arg(i)),
                  QByteArray("Consultation ").repeated(250 + i % 100) + QByteArray::number(i));
    }
    // The 5 extra bytes make the last block a partial one, and random bytes hardly compress. The
    // empty file below covers the other extreme.
    writeFile(at(u"Mvmtn/scan.bin"_s), kestrova::testing::randomBytes(3 * 1024 * 1024 + 5));
    writeFile(at(u"Logs/empty.log"_s), QByteArray());
    // Transfert holds no file here but must exist, or the copy would stop with an error.
    QDir().mkpath(at(u"Transfert"_s));
    QDir().mkpath(at(u"backup"_s));

    buildBackup(base(), archivePath(), [](BackupMilestone) {});

    const std::vector<kestrova::archive::zip::Entry> built = entriesOf(archivePath());
    std::vector<kestrova::archive::SourceFile> files;
    // The reference archive is given the files in the order the backup stored them, so the two
    // entry lists can be compared index by index.
    for (const kestrova::archive::zip::Entry& entry : built)
        files.push_back({QString::fromUtf8(entry.name), qint64(entry.uncompressedSize), {}, {}});
    const QString reference = at(u"reference.zip"_s);
    kestrova::archive::ZipWriter writer = kestrova::archive::ZipWriter::create(reference);
    writer.addFiles(base(), files);
    // Must come before the reference is read: the central directory sits at the end of a ZIP and
    // is complete only once the writer has finished.
    writer.close();
    const std::vector<kestrova::archive::zip::Entry> expected = entriesOf(reference);

    // 2400 small files, scan.bin and empty.log. The tree has no settings files, so nothing else is
    // added.
    ASSERT_EQ(built.size(), 2402u);
    ASSERT_EQ(expected.size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        const auto fields = [](const kestrova::archive::zip::Entry& e) {
            return std::make_tuple(e.name, e.crc32, e.uncompressedSize, e.compressedSize, e.dosDate,
                                   e.dosTime, e.externalAttributes);
        };
        EXPECT_EQ(fields(built[i]), fields(expected[i])) << built[i].name.toStdString();
    }
}

// The staging copy writes no file whose bytes it keeps, nor a folder for those files alone: the
// staging folder still gets the data folders, and the archive is byte for byte the one made when
// those files were written and read back.
TEST_F(BackupBuilderTest, KeptFilesAreNotStagedAndTheArchiveIsTheSameAsWhenTheyWere) {
    makeDataTree();
    // The files are spread over Cat0 to Cat3. Cat3 otherwise contains only an empty folder, so
    // after this loop its files are all small ones, which the check on Patients/Cat3 below depends
    // on.
    for (int i = 0; i < 300; ++i)
        writeFile(at(u"Patients/Cat%1/fiche%2.txt"_s.arg(i % 4).arg(i)),
                  QByteArray("Consultation ").repeated(50 + i));
    // Too large for its bytes to be kept in memory. It is also the file whose copy triggers the
    // look into the staging folder.
    writeFile(at(u"Mvmtn/scan.bin"_s), kestrova::testing::randomBytes(2 * 1024 * 1024 + 3));
    // A read-only file brings attributes that differ from the other files', and these must come
    // out alike whether the file was staged or not.
    writeFile(at(u"Logs/lecture seule.txt"_s), "read-only");
    QFile::setPermissions(at(u"Logs/lecture seule.txt"_s), QFile::ReadOwner);
    QDir().mkpath(at(u"backup"_s));
    const QString staging = at(u"tempdata"_s);

    struct Run {
        QByteArray archive;
        int stagedFiles = 0; // in the staging folder when the last file is copied
        bool dataFolderMade = false;
        bool keptFilesFolderMade = false;
    };
    // Makes one backup and records the staging folder as it stood just before scan.bin was copied.
    // Both runs write the same archive path, so the bytes are read before returning; the second
    // run replaces the first archive.
    const auto backUp = [&](bool stageKeptFiles) {
        Run run;
        BackupOptions options;
        options.stageKeptFiles = stageKeptFiles;
        options.beforeFileCopy = [&](const QString& source) {
            if (!source.endsWith(u"scan.bin"_s))
                return; // Mvmtn is copied last, and holds nothing else
            run.dataFolderMade = QFileInfo(staging + u"/Patients"_s).isDir();
            run.keptFilesFolderMade = QFileInfo(staging + u"/Patients/Cat3"_s).isDir();
            // Hidden files are asked for explicitly, or Logs/.hidden-state would be missed in the
            // count.
            QDirIterator it(staging, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            for (; it.hasNext(); it.next())
                ++run.stagedFiles;
        };
        buildBackup(
            base(), archivePath(), [](BackupMilestone) {}, options);
        run.archive = readFile(archivePath());
        return run;
    };
    const Run unstaged = backUp(false);
    const Run staged = backUp(true);

    EXPECT_EQ(unstaged.stagedFiles, 0);
    // The 300 fiche files alone make 300; the files of makeDataTree and the read-only one push the
    // count above it.
    EXPECT_GT(staged.stagedFiles, 300);
    EXPECT_TRUE(unstaged.dataFolderMade);
    EXPECT_FALSE(unstaged.keptFilesFolderMade);
    EXPECT_TRUE(staged.keptFilesFolderMade);
    EXPECT_FALSE(QFileInfo::exists(staging));
    // Two empty arrays would compare equal, so an archive that could not be read has to be ruled
    // out first.
    ASSERT_FALSE(unstaged.archive.isEmpty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole archives of over 2 MB.
    EXPECT_TRUE(unstaged.archive == staged.archive);
    QString said;
    EXPECT_TRUE(kestrova::testing::unzipTest(archivePath(), &said)) << said.toStdString();
}

// The copy runs beside the archive: when the archive cannot be written, the build ends with that
// error and the copy stops with it. An older pair of the same name stays as it was, and nothing
// of the new one is left.
TEST_F(BackupBuilderTest, AnArchiveThatCannotBeWrittenEndsTheBuildAndItsCopy) {
    // 60 files of 64 KiB make 3.75 MiB of random bytes, which cannot shrink below the 1 MiB limit
    // set further down. Each file alone is far under that limit, so only the archive can run into
    // it.
    for (int i = 0; i < 60; ++i)
        writeFile(at(u"Patients/Cat0/scan%1.bin"_s.arg(i)),
                  kestrova::testing::randomBytes(64 * 1024));
    // The remaining data folders must exist, or the build would end with the missing folder error
    // instead of the one tested here.
    for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Mvmtn"_s, u"backup"_s})
        QDir().mkpath(at(folder));
    writeFile(archivePath(), "an older archive of the same name");
    writeFile(archivePath() + u".ini"_s, "an older sidecar");

    KESTROVA_SKIP_ON_WINDOWS("a full disk is shown by a forked child's file size limit");
    // The limit applies to the child process alone, so the test itself can still write. An
    // exception cannot cross the process boundary: the child catches it and returns its text, or
    // "built" if no error came.
    const auto child = kestrova::testing::runInChild(1024 * 1024, [&] {
        try {
            buildBackup(base(), archivePath(), [](BackupMilestone) {});
        } catch (const kestrova::platform::Error& error) {
            return error.message().toUtf8();
        }
        return QByteArray("built");
    });

    ASSERT_EQ(child.exitCode, 0);
    // The message names the temporary archive, since that is the file being written when the limit
    // is hit.
    EXPECT_EQ(QString::fromUtf8(child.output),
              u"Impossible d'écrire dans le fichier \"%1\". La taille du fichier dépasse la limite "
              u"autorisée et ne peut pas être enregistrée."_s.arg(
                  kestrova::archive::temporaryPath(archivePath())));
    EXPECT_EQ(readFile(archivePath()), "an older archive of the same name");
    EXPECT_EQ(readFile(archivePath() + u".ini"_s), "an older sidecar");
    // The listing must hold exactly the older pair: no temporary archive, no temporary sidecar and
    // no .log list.
    EXPECT_EQ(QDir(at(u"backup"_s)).entryList(QDir::Files),
              (QStringList{u"MvBcK test.zip"_s, u"MvBcK test.zip.ini"_s}));
}

// Each call appends at most one name to the same list. Asking for index.inf finds Index.inf and
// records it as stored on disk, with a leading backslash. The configuration file is asked for in
// both spellings and refused both times; the folder and the absent name add nothing and raise no
// error.
TEST(CollectFiles, FindsStoredCaseAndNeverTheConfigurationFile) {
    QTemporaryDir dir;
    writeFile(dir.filePath(u"Index.inf"_s), "i");
    writeFile(dir.filePath(u"Confg.inf"_s), "c");
    QDir().mkpath(dir.filePath(u"patient.inf"_s)); // a folder is not a file
    QStringList extrafiles;
    const QString folder = dir.path() + u'/';
    for (const QString& name :
         {u"index.inf"_s, u"confg.inf"_s, u"Confg.inf"_s, u"patient.inf"_s, u"absent.inf"_s})
        kestrova::archive::collectfiles(folder, name, extrafiles);
    EXPECT_EQ(extrafiles, QStringList{u"\\Index.inf"_s});
}

// ---- What a backup leaves out ----

namespace {

// The entries of the archive of makeDataTree, sorted.
QStringList completeEntries() {
    // The file a test leaves out is not among these names, so comparing with this list shows both
    // that it is missing and that everything else was saved. Callers must sort the archive's names
    // the same way first.
    QStringList names{u"Logs/2024/janvier.log"_s,
                      u"Logs/.hidden-state"_s,
                      u"Transfert/envoi.dat"_s,
                      u"Patients/Cat0/Cmt/note.txt"_s,
                      u"Patients/Cat1/Éléonore Müller.txt"_s,
                      u"Mvmtn/m.bin"_s,
                      u"destinataire.inf"_s,
                      u"Index.inf"_s,
                      u"patient.inf"_s,
                      u"utilisateur.inf"_s};
    names.sort();
    return names;
}

constexpr qint64 NoLimit = kestrova::testing::NoFileSizeLimit;

// One way for a file to be left out. The texts are functions of the base folder because the
// temporary path is known only once the test runs, while the cases are built when the tests are
// registered. The fields are filled by position, so a case that sets a later one must spell out
// those before it, as with NoLimit and {}.
struct LeftOutCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores, as GoogleTest requires.
    const char* label;
    // Adds the file that will be left out to the data tree in base; returns its path relative to
    // base as the list names it.
    std::function<QString(const QString& base)> make;
    // The reason the list gives, from the base folder's path.
    std::function<QString(const QString& base)> reason;
    qint64 fileSizeLimit = NoLimit;
    // Called before every file copy, not just the one of interest, so it has to check the path it
    // is given.
    kestrova::platform::BeforeFileCopy meanwhile = {};
    // Why the case cannot exist on Windows; none when it can.
    const char* notOnWindows = nullptr;
};

// The text of a file the copy could not open or read: on Windows a folder cannot even be opened
// as a file.
QString unreadableText(const QString& path) {
#ifdef _WIN32
    return u"Impossible d'ouvrir le fichier \"%1\". Accès refusé."_s.arg(path);
#else
    return u"Impossible de lire le fichier \"%1\". Accès refusé."_s.arg(path);
#endif
}

std::vector<LeftOutCase> leftOutCases() {
    return {
        {"DiskFullPartWay",
         [](const QString& base) {
             // Past the size whose bytes the copy keeps instead of writing them.
             writeFile(base + u"/Transfert/gros.bin"_s,
                       kestrova::testing::randomBytes(3 * 1024 * 1024 / 2));
             return u"Transfert/gros.bin"_s;
         },
         [](const QString& base) {
             // The file has 1,572,864 bytes and the limit is 1,048,576, so the copy fails while
             // writing. The reason therefore names the file in tempdata, not the source. With this
             // file left out, the archive stays well under the limit.
             return u"Impossible d'écrire dans le fichier \"%1/tempdata/Transfert/gros.bin\". La "
                    u"taille du fichier dépasse la limite autorisée et ne peut pas être "
                    u"enregistrée."_s.arg(base);
         },
         1024 * 1024},
        {"ReadError",
         [](const QString& base) {
             writeFile(base + u"/Patients/illisible.dat"_s, QByteArray(5000, 'r'));
             return u"Patients/illisible.dat"_s;
         },
         [](const QString& base) { return unreadableText(base + u"/Patients/illisible.dat"_s); },
         NoLimit,
         // Opening works and reading fails: a folder has taken the file's place.
         [](const QString& source) {
             if (source.endsWith(u"illisible.dat"_s)) {
                 // The file has to go first: mkpath cannot create a folder where a file of that
                 // name exists.
                 QFile::remove(source);
                 QDir().mkpath(source);
             }
         }},
        {"FileThatVanishes",
         [](const QString& base) {
             writeFile(base + u"/Logs/2024/février.log"_s, "deleted by another program");
             return u"Logs/2024/février.log"_s;
         },
         [](const QString&) { return u"fichier supprimé pendant la sauvegarde"_s; }, NoLimit,
         [](const QString& source) {
             // The file is deleted after the copy has chosen it but before it is opened, the
             // moment another program could do the same.
             if (source.endsWith(u"février.log"_s))
                 QFile::remove(source);
         }},
        {"SymbolicLink",
         [](const QString& base) {
             // The link points to a file that exists and is never saved. Following it would put
             // the content of Confg.inf into the archive under another name.
             kestrova::testing::makeSymbolicLink(base + u"/Confg.inf"_s,
                                                 base + u"/Logs/lien.inf"_s);
             return u"Logs/lien.inf"_s;
         },
         [](const QString&) {
             return u"lien symbolique, non suivi"_s;
         }},
        {"NameThatIsNotUtf8",
         [](const QString& base) {
             // 0xE9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence, which the dot
             // after it breaks. The list shows the byte as U+FFFD, so the expected path below
             // contains that character.
             const QByteArray path = QFile::encodeName(base) + "/Mvmtn/caf\xE9.txt";
             const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
             ::close(fd);
             return u"Mvmtn/caf\uFFFD.txt"_s;
         },
         [](const QString&) { return u"nom de fichier illisible"_s; },
         NoLimit,
         {},
         "Windows names are UTF-16: none is invalid"},
        {"Fifo",
         [](const QString& base) {
             ::mkfifo(QFile::encodeName(base + u"/Mvmtn/tube"_s).constData(), 0644);
             // Opening a FIFO for reading normally waits until a writer appears, so the backup has
             // to recognise it without opening it, or the build would hang here.
             return u"Mvmtn/tube"_s;
         },
         [](const QString&) { return u"ce n'est pas un fichier ordinaire"_s; },
         NoLimit,
         {},
         "Windows has no FIFO a folder could hold"},
    };
}

class LeftOutTest : public BackupBuilderTest, public ::testing::WithParamInterface<LeftOutCase> {
protected:
    // Runs before the fixture is destroyed, so Mvmtn is already gone when QTemporaryDir removes
    // the rest.
    void TearDown() override {
        // Qt cannot name a Latin-1 file, so QTemporaryDir could not remove it.
        kestrova::testing::run(u"rm"_s, {u"-rf"_s, base() + u"/Mvmtn"_s});
    }
};

} // namespace

TEST_P(LeftOutTest, TheArchiveLacksTheFileAndTheListSaysWhy) {
    if (GetParam().fileSizeLimit != NoLimit)
        KESTROVA_SKIP_ON_WINDOWS("a full disk is shown by a forked child's file size limit");
    if (GetParam().notOnWindows)
        KESTROVA_SKIP_ON_WINDOWS(GetParam().notOnWindows);
    // The symbolic link case is recognised by its reason, called with an empty base, which works
    // because that text does not use the path. If the wording changes in leftOutCases, it has to
    // change here too, or the skip no longer applies.
    if (GetParam().reason({}) == u"lien symbolique, non suivi"_s &&
        !kestrova::testing::symbolicLinksWork())
        GTEST_SKIP() << kestrova::testing::NoSymbolicLinks;
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    // Must follow makeDataTree, whose folders the cases write into. The returned path is the one
    // expected in the list.
    const QString item = GetParam().make(base());
    BackupOptions options;
    options.beforeFileCopy = GetParam().meanwhile;

    // Every case runs in a child, also those without a limit. Only bytes come back from it, so the
    // number of left-out files is returned as text; the files it wrote are checked from here.
    const auto child = kestrova::testing::runInChild(GetParam().fileSizeLimit, [&] {
        return QByteArray::number(buildBackup(
                                      base(), archivePath(), [](BackupMilestone) {}, options)
                                      .leftOut.size());
    });

    ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_EQ(child.output, "1");
    auto report = kestrova::testing::pythonZipCheck(archivePath());
    ASSERT_TRUE(report.ok) << report.output.toStdString();
    report.names.sort();
    EXPECT_EQ(report.names, completeEntries());
    // The list is a single line: path, " : ", reason, CRLF. Only the path takes the system's
    // separators; the reason keeps the slashes of the base path.
    EXPECT_EQ(QString::fromUtf8(readFile(leftOutLogPath(archivePath()))),
              QDir::toNativeSeparators(item) + u" : "_s + GetParam().reason(base()) + u"\r\n"_s);
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));
}

INSTANTIATE_TEST_SUITE_P(BackupBuilder, LeftOutTest, ::testing::ValuesIn(leftOutCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(BackupBuilderTest, ACompleteBackupWritesNoListAndRemovesAStaleOne) {
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    // The stale list has the name this run would use. If it stayed, a complete backup would seem
    // to lack a file.
    writeFile(leftOutLogPath(archivePath()), "Logs/x : from an earlier run of the same name");
    const auto result = buildBackup(base(), archivePath(), [](BackupMilestone) {});
    EXPECT_TRUE(result.leftOut.empty());
    EXPECT_FALSE(QFileInfo::exists(leftOutLogPath(archivePath())));
    EXPECT_EQ(leftOutLogPath(archivePath()), archivePath() + u".log"_s);
}

TEST_F(BackupBuilderTest, EveryLeftOutFileIsListedOneALine) {
    if (!kestrova::testing::symbolicLinksWork())
        GTEST_SKIP() << kestrova::testing::NoSymbolicLinks;
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    // The tree stores this file as Index.inf, so on a case-sensitive file system both links point
    // to nothing. They are listed as symbolic links all the same.
    ASSERT_TRUE(kestrova::testing::makeSymbolicLink(at(u"index.inf"_s), at(u"Logs/a"_s)));
    ASSERT_TRUE(kestrova::testing::makeSymbolicLink(at(u"index.inf"_s), at(u"Patients/Cat0/b"_s)));
    const auto result = buildBackup(base(), archivePath(), [](BackupMilestone) {});
    ASSERT_EQ(result.leftOut.size(), 2u);
    const QString list = QString::fromUtf8(readFile(leftOutLogPath(archivePath())));
    // The list names each file as the system does: with backslashes on Windows.
    EXPECT_EQ(list,
              QDir::toNativeSeparators(u"Logs/a : lien symbolique, non suivi\r\n"
                                       u"Patients/Cat0/b : lien symbolique, non suivi\r\n"_s));
}

// Mirovel, running, holds its files without sharing them: such a file is left out and said, and
// the backup goes on with the rest.
TEST_F(BackupBuilderTest, AFileAnotherProgramHoldsIsLeftOutAndSaidAndTheBackupGoesOn) {
    if (!kestrova::testing::SystemHoldsFiles)
        GTEST_SKIP() << "Linux lets every program read a file another one holds open";
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    writeFile(at(u"Patients/Cat2/tenu.dat"_s), "held by Mirovel");
    kestrova::testing::HeldFile held(at(u"Patients/Cat2/tenu.dat"_s));
    // Without a real hold the file would simply be copied, and the checks below would fail for a
    // misleading reason.
    ASSERT_TRUE(held.held());

    const auto result = buildBackup(base(), archivePath(), [](BackupMilestone) {});
    // The hold has to last for the whole build, and is given up right after so that the temporary
    // folder can be removed.
    held.release();

    ASSERT_EQ(result.leftOut.size(), 1u);
    // The path appears twice: first relative with the system's separators, then in full inside the
    // error text, just as it was passed to the copy.
    EXPECT_EQ(QString::fromUtf8(readFile(leftOutLogPath(archivePath()))),
              QDir::toNativeSeparators(u"Patients/Cat2/tenu.dat"_s) +
                  u" : Impossible d'ouvrir le fichier \"%1\". Le processus ne peut pas accéder au "
                  u"fichier car ce fichier est utilisé par un autre processus.\r\n"_s.arg(
                      at(u"Patients/Cat2/tenu.dat"_s)));
    auto report = kestrova::testing::pythonZipCheck(archivePath());
    ASSERT_TRUE(report.ok) << report.output.toStdString();
    report.names.sort();
    EXPECT_EQ(report.names, completeEntries());
}
