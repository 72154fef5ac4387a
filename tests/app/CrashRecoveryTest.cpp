// What the start puts right after a crash, and only when no other Kestrova works on the folder.
#include "WindowFixture.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/CrashLeftovers.h"
#include "kestrova/archive/EntryOutput.h"
#include "kestrova/archive/PairPlacement.h"
#include "kestrova/archive/RestoreMarker.h"
#include "kestrova/archive/StagedFolders.h"
#include "kestrova/platform/FileLock.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::MessageDialog;
using kestrova::testing::readFile;
using kestrova::testing::WindowTest;
using kestrova::testing::writeFile;

namespace {

const QString Name = u"MvBcK 12-11-2018 20-59-00"_s;
// A data folder a restore onto a new machine was writing, under its temporary name.
const QString StagedMvmtn =
    kestrova::archive::StagedFolders::temporaryNames().replace(u'*', u"Mvmtn"_s);
const QString LastRestoreText =
    u"La dernière restauration ne s'est pas terminée. Les données d'avant sont dans la copie de "
    u"sécurité « MvBcK 11-11-2018 08-00-00.zip » : restaurez-la pour revenir à l'état d'avant."_s;

class CrashRecoveryTest : public WindowTest {
protected:
    QString sidecarOf(const QString& archive) {
        return kestrova::archive::maskchars(kestrova::archive::md5Hex(archive));
    }

    // What a crash leaves: a local backup and an online restore each cut between their two
    // renames, a backup cut before them, a staging folder, a download folder and a restore that
    // stopped part-way with its temporary file in the data tree.
    void crashLeftovers() {
        const QString local = at(u"backup/"_s + Name + u".zip"_s);
        writeFile(local, "the new archive, renamed");
        writeFile(local + u".ini"_s, "the older sidecar");
        writeFile(kestrova::archive::temporaryPath(local + u".ini"_s), sidecarOf(local).toUtf8());

        const QString online = at(u"backup/online.zip"_s);
        writeFile(online, "the downloaded archive, renamed");
        writeFile(at(u"tempbck/online/online.zip.ini"_s), sidecarOf(online).toUtf8());

        const QString cut = at(u"backup/cut.zip"_s);
        writeFile(cut, "an archive the crash did not replace");
        writeFile(cut + u".ini"_s, sidecarOf(cut).toUtf8());
        writeFile(kestrova::archive::temporaryPath(cut), "half a new archive");

        writeFile(at(u"tempdata/Patients/Cat0/copy.txt"_s), "patient data in clear");
        writeFile(at(u"tempbck/other/other.zip"_s), "patient data in clear");
        writeFile(at(u"Patients/Cat0/"_s + kestrova::archive::EntryOutput::temporaryName(2)),
                  "half a restored file");
        writeFile(at(u"Patients/Cat0/note.txt"_s), "a file of the data tree");
        writeFile(at(StagedMvmtn + u"/Cat0/f.txt"_s), "a data folder restored part-way");
        writeFile(at(u"restauration-en-cours.txt"_s), "MvBcK 11-11-2018 08-00-00.zip\r\n");
    }
};

} // namespace

TEST_F(CrashRecoveryTest, FinishesTheInterruptedRenamesThenRemovesTheLeftovers) {
    crashLeftovers();
    openWindow();

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Warning);
    EXPECT_EQ(boxes[0].title, window().windowTitle());
    EXPECT_EQ(boxes[0].text, LastRestoreText);
    EXPECT_FALSE(QFileInfo::exists(at(u"restauration-en-cours.txt"_s)));

    for (const QString& archive : QStringList{Name + u".zip"_s, u"online.zip"_s, u"cut.zip"_s}) {
        const QString path = at(u"backup/"_s + archive);
        EXPECT_EQ(readFile(path + u".ini"_s), sidecarOf(path).toUtf8()) << archive.toStdString();
    }
    EXPECT_EQ(readFile(at(u"backup/cut.zip"_s)), "an archive the crash did not replace");
    EXPECT_EQ(QDir(at(u"backup"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 6);
    for (const QString& gone : {u"tempdata"_s, u"tempbck"_s, StagedMvmtn})
        EXPECT_FALSE(QFileInfo::exists(at(gone))) << gone.toStdString();
    EXPECT_EQ(QDir(at(u"Patients/Cat0"_s)).entryList(QDir::Files), QStringList{u"note.txt"_s});
}

// The files another window's work has under way are its own: a second window on the same folder
// removes nothing and says nothing.
TEST_F(CrashRecoveryTest, ASecondKestrovaOnTheFolderLeavesEverythingAlone) {
    crashLeftovers();
    const kestrova::platform::FileLock first(kestrova::archive::baseFolderLockPath(base()));
    ASSERT_TRUE(first.holds());
    openWindow();

    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_TRUE(QFileInfo::exists(at(u"restauration-en-cours.txt"_s)));
    EXPECT_EQ(readFile(at(u"backup/"_s + Name + u".zip.ini"_s)), "the older sidecar");
    for (const QString& kept :
         QStringList{u"tempdata"_s, u"tempbck/online/online.zip.ini"_s,
                     u"backup/cut.zip"_s + kestrova::archive::temporarySuffix(), StagedMvmtn})
        EXPECT_TRUE(QFileInfo::exists(at(kept))) << kept.toStdString();
}

TEST_F(CrashRecoveryTest, TheWindowHoldsTheFoldersLockWhileItIsOpen) {
    EXPECT_TRUE(
        kestrova::platform::FileLock(kestrova::archive::baseFolderLockPath(base())).holds());
    openWindow();
    EXPECT_FALSE(
        kestrova::platform::FileLock(kestrova::archive::baseFolderLockPath(base())).holds());
}
