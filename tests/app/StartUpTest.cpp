/*
 * Runs the window's start-up against a folder prepared beforehand and checks what it leaves on
 * disk and on screen. Each test puts its files in place before openWindow, because the start-up
 * reads them then. The results are read back from the status file, the backup folder, the initial
 * directories of the two file dialogs and the visibility of the panels. Closing the window appends
 * a code to the status file, so its content also shows whether the start-up had cleared it.
 */
#include "WindowFixture.h"

#include "SystemFiles.h"

#include "kestrova/app/FileDialog.h"
#include "kestrova/cloud/CloudAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::FileDialog;
using kestrova::app::MessageDialog;
using kestrova::testing::WindowTest;
using kestrova::testing::writeFile;

namespace {

using StartUpTest = WindowTest;

} // namespace

TEST_F(StartUpTest, DeletesAnOldStatusFileAndMakesTheBackupFolder) {
    // Codes left by an earlier run. If they stayed, the codes of this run would be appended behind
    // them.
    writeFile(at(u"transit"_s), "1210");
    openWindow();
    EXPECT_FALSE(statusExists());
    EXPECT_TRUE(QFileInfo(at(u"backup"_s)).isDir());
    EXPECT_EQ(initialDirOf(u"dlgOpen1"_s), at(u"backup"_s));
    EXPECT_EQ(initialDirOf(u"dlgSave1"_s), at(u"backup"_s));
}

TEST_F(StartUpTest, OpeningAndClosingLeavesTheSingleDigitZero) {
    openWindow();
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(status(), "0");
}

TEST_F(StartUpTest, UsesABackupFolderWrittenWithOtherLetterCase) {
    QDir().mkpath(at(u"Backup"_s));
    openWindow();
    // Read from the listing: where letter case is ignored, "backup" exists as "Backup" does.
    const QStringList backupFolders = QDir(base())
                                          .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                          .filter(u"backup"_s, Qt::CaseInsensitive);
    // Comparing the whole list also catches a second folder "backup" made beside "Backup" where
    // letter case counts.
    EXPECT_EQ(backupFolders, QStringList{u"Backup"_s});
    EXPECT_EQ(initialDirOf(u"dlgSave1"_s), at(u"Backup"_s));
}

TEST_F(StartUpTest, GoesOnQuietlyWhenTheBackupFolderCannotBeMade) {
    // A plain file already holds the name, so no folder can be made there.
    writeFile(at(u"backup"_s), "a file stands where the folder should be");
    openWindow();
    EXPECT_TRUE(QFileInfo(at(u"backup"_s)).isFile());
    EXPECT_EQ(initialDirOf(u"dlgOpen1"_s), at(u"backup"_s));
    EXPECT_TRUE(window().isVisible());
}

TEST_F(StartUpTest, WithoutCloudAccountFileTheCloudImageIsHiddenAndDisabled) {
    openWindow();
    // isHidden reports the image's own state, whereas isVisible would also be false if only a
    // parent were hidden.
    EXPECT_TRUE(control(u"img1"_s)->isHidden());
    EXPECT_FALSE(control(u"img1"_s)->isEnabled());
    EXPECT_TRUE(control(u"grp1"_s)->isVisible());
    EXPECT_FALSE(control(u"grp2"_s)->isVisible());
}

TEST_F(StartUpTest, AFolderNamedLikeTheCloudAccountFileIsNoAccount) {
    QDir().mkpath(at(u"mvcloud.lic"_s));
    openWindow();
    EXPECT_TRUE(control(u"img1"_s)->isHidden());
}

TEST_F(StartUpTest, WithCloudAccountFileTheWindowOpensOnTheOnlinePanel) {
    writeFile(at(u"mvcloud.lic"_s), kestrova::cloud::formatCloudAccount({u"jeton"_s, u"5"_s}));
    openWindow();
    EXPECT_FALSE(control(u"grp1"_s)->isVisible());
    EXPECT_TRUE(control(u"grp2"_s)->isVisible());
    click(u"img2"_s);
    EXPECT_TRUE(control(u"grp1"_s)->isVisible());
    EXPECT_FALSE(control(u"grp2"_s)->isVisible());
    ASSERT_TRUE(control(u"img1"_s)->isVisible());
    EXPECT_TRUE(control(u"img1"_s)->isEnabled());
    click(u"img1"_s);
    EXPECT_TRUE(control(u"grp2"_s)->isVisible());
    EXPECT_TRUE(QFileInfo(at(u"backup"_s)).isDir()); // the later steps ran
}

TEST_F(StartUpTest, AnUnreadableCloudAccountFileIsShownAndEndsTheStartUp) {
    // These codes act as a witness: a start-up that got as far as deleting the old status file
    // would remove them.
    writeFile(at(u"transit"_s), "12");
    const kestrova::testing::UnopenableFile account(at(u"mvcloud.lic"_s));
    // With a file that opens normally the test would exercise another case, so it stops here.
    ASSERT_TRUE(account.made());
    openWindow();

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Error);
    EXPECT_TRUE(boxes[0].text.contains(u"mvcloud.lic"_s)) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.endsWith(u'.'));
    // The steps after it did not run.
    EXPECT_EQ(status(), "12");
    EXPECT_FALSE(QFileInfo::exists(at(u"backup"_s)));
    // Both dialogs still have the directories they hold before the start-up points them at the
    // backup folder.
    EXPECT_TRUE(initialDirOf(u"dlgOpen1"_s).isEmpty());
    EXPECT_EQ(initialDirOf(u"dlgSave1"_s), u"./"_s);
    // The window opens all the same, on the local panel, with the way to the online panel open.
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(control(u"grp1"_s)->isVisible());
    EXPECT_TRUE(control(u"img1"_s)->isVisible());
    EXPECT_TRUE(control(u"img1"_s)->isEnabled());

    EXPECT_TRUE(closeWindow()); // the old status file gets the new codes
    // "12" kept from before, then the "0" of this close.
    EXPECT_EQ(status(), "120");
}
