#include "kestrova/archive/BackupBuilder.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/platform/Error.h"

#include "TestFiles.h"
#include "ZipCheckers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::BackupMilestone;
using kestrova::archive::buildBackup;
using kestrova::archive::maskchars;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

class BackupBuilderTest : public ::testing::Test {
protected:
    QString base() const { return m_dir.path(); }
    QString at(const QString& relative) const { return m_dir.filePath(relative); }

    // A Mirovel folder with a little of everything a backup has to get right.
    void makeDataTree() {
        writeFile(at(u"Logs/2024/janvier.log"_s), "log line\n");
        writeFile(at(u"Logs/.hidden-state"_s), "hidden");
        writeFile(at(u"Transfert/envoi.dat"_s), QByteArray(70000, 'x'));
        writeFile(at(u"Patients/Cat0/Cmt/note.txt"_s), "note");
        writeFile(at(u"Patients/Cat1/Éléonore Müller.txt"_s), "accents");
        QDir().mkpath(at(u"Patients/Cat3/Cmt"_s)); // empty: leaves no trace
        writeFile(at(u"Mvmtn/m.bin"_s), QByteArray("\x00\x01\x02", 3));
        writeFile(at(u"destinataire.inf"_s), "dest");
        writeFile(at(u"Index.inf"_s), "index, stored with a capital");
        writeFile(at(u"patient.inf"_s), "patient");
        writeFile(at(u"utilisateur.inf"_s), "user");
        writeFile(at(u"Confg.inf"_s), "never saved");
        writeFile(at(u"other.inf"_s), "not part of the data tree");
    }

    QString archivePath() const { return at(u"backup/MvBcK test.zip"_s); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(BackupBuilderTest, ArchivesTheDataTreeInOrderForOtherTools) {
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    std::vector<BackupMilestone> milestones;
    buildBackup(base(), archivePath(), [&](BackupMilestone m) { milestones.push_back(m); });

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
    ASSERT_EQ(report.names.size(), folderEntries.size() + settings.size());
    // The settings files come last, in their fixed order.
    EXPECT_EQ(report.names.mid(folderEntries.size()), settings);
    // The folders' files come first, each folder's files together (a depth-first walk).
    QStringList firstPart = report.names.mid(0, folderEntries.size());
    QStringList sortedFirst = firstPart;
    sortedFirst.sort();
    folderEntries.sort();
    EXPECT_EQ(sortedFirst, folderEntries);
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

    EXPECT_EQ(milestones, (std::vector<BackupMilestone>{
                              BackupMilestone::ArchiveCreated, BackupMilestone::ExtraFilesCollected,
                              BackupMilestone::ExtraFilesAdded, BackupMilestone::DigestComputed}));
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));
}

TEST_F(BackupBuilderTest, SidecarUnmasksToTheArchivesMd5) {
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    const QString masked = buildBackup(base(), archivePath(), [](BackupMilestone) {});

    const QByteArray sidecar = readFile(archivePath() + u".ini"_s);
    EXPECT_FALSE(sidecar.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(sidecar.contains('\n') || sidecar.contains('\r'));
    const QString text = QString::fromUtf8(sidecar);
    ASSERT_EQ(text.size(), 32);
    EXPECT_EQ(text, masked);

    const auto md5sum = kestrova::testing::run(u"md5sum"_s, {archivePath()});
    ASSERT_EQ(md5sum.exitCode, 0);
    EXPECT_EQ(maskchars(text), md5sum.output.left(32));
}

TEST_F(BackupBuilderTest, EachMilestoneSeesTheFilesInTheirStateOfThatStep) {
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
    writeFile(archivePath(), "an older archive of the same name");
    writeFile(archivePath() + u".ini"_s, "an older sidecar");
    buildBackup(base(), archivePath(), [&](BackupMilestone m) {
        switch (m) {
        case BackupMilestone::ArchiveCreated:
            EXPECT_EQ(QFileInfo(archivePath()).size(), 0);
            break;
        case BackupMilestone::ExtraFilesCollected:
            EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));
            break;
        case BackupMilestone::ExtraFilesAdded:
            EXPECT_EQ(readFile(archivePath() + u".ini"_s), "an older sidecar");
            break;
        case BackupMilestone::DigestComputed:
            EXPECT_TRUE(QFileInfo::exists(archivePath() + u".ini"_s));
            EXPECT_EQ(QFileInfo(archivePath() + u".ini"_s).size(), 0);
            break;
        }
    });
    EXPECT_EQ(QFileInfo(archivePath() + u".ini"_s).size(), 32 * 3);
}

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
    QDir(at(u"Mvmtn"_s)).removeRecursively();
    QDir().mkpath(at(u"backup"_s));
    try {
        buildBackup(base(), archivePath(), [](BackupMilestone) {});
        FAIL() << "no error";
    } catch (const kestrova::platform::Error& error) {
        EXPECT_EQ(error.message(), u"Impossible de trouver le chemin spécifié"_s);
    }
    EXPECT_EQ(QFileInfo(archivePath()).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(archivePath() + u".ini"_s));
    EXPECT_EQ(readFile(at(u"tempdata/Logs/2024/janvier.log"_s)), "log line\n");
    EXPECT_TRUE(QFileInfo(at(u"tempdata/Transfert"_s)).isDir());
    EXPECT_TRUE(QFileInfo(at(u"tempdata/Patients/Cat0/Cmt/note.txt"_s)).isFile());
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata/Mvmtn"_s)));
}

TEST_F(BackupBuilderTest, LeftoverStagingFilesAreNotArchivedAgain) {
    makeDataTree();
    QDir().mkpath(at(u"backup"_s));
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
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));
}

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
