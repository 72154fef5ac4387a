#include "WindowFixture.h"

#include "kestrova/app/FileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::FileDialog;
using kestrova::testing::WindowTest;
using kestrova::testing::writeFile;

namespace {

using StartUpTest = WindowTest;

} // namespace

TEST_F(StartUpTest, DeletesAnOldStatusFileAndMakesTheBackupFolder) {
    writeFile(at(u"transit"_s), "1210");
    openWindow();
    EXPECT_FALSE(statusExists());
    EXPECT_TRUE(QFileInfo(at(u"backup"_s)).isDir());
    EXPECT_EQ(control<FileDialog>(u"dlgOpen1"_s)->initialDir(), at(u"backup"_s));
    EXPECT_EQ(control<FileDialog>(u"dlgSave1"_s)->initialDir(), at(u"backup"_s));
}

TEST_F(StartUpTest, OpeningAndClosingLeavesTheSingleDigitZero) {
    openWindow();
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(status(), "0");
}

TEST_F(StartUpTest, UsesABackupFolderWrittenWithOtherLetterCase) {
    QDir().mkpath(at(u"Backup"_s));
    openWindow();
    EXPECT_FALSE(QFileInfo::exists(at(u"backup"_s)));
    EXPECT_EQ(control<FileDialog>(u"dlgSave1"_s)->initialDir(), at(u"Backup"_s));
}

TEST_F(StartUpTest, GoesOnQuietlyWhenTheBackupFolderCannotBeMade) {
    writeFile(at(u"backup"_s), "a file stands where the folder should be");
    openWindow();
    EXPECT_TRUE(QFileInfo(at(u"backup"_s)).isFile());
    EXPECT_EQ(control<FileDialog>(u"dlgOpen1"_s)->initialDir(), at(u"backup"_s));
    EXPECT_TRUE(window().isVisible());
}

TEST_F(StartUpTest, WithoutCloudAccountFileTheCloudImageIsHiddenAndDisabled) {
    openWindow();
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

TEST_F(StartUpTest, WithCloudAccountFileTheCloudImageLeadsToTheOnlinePanelAndBack) {
    writeFile(at(u"mvcloud.lic"_s), "account");
    openWindow();
    ASSERT_TRUE(control(u"img1"_s)->isVisible());
    click(u"img1"_s);
    EXPECT_FALSE(control(u"grp1"_s)->isVisible());
    EXPECT_TRUE(control(u"grp2"_s)->isVisible());
    click(u"img2"_s);
    EXPECT_TRUE(control(u"grp1"_s)->isVisible());
    EXPECT_FALSE(control(u"grp2"_s)->isVisible());
}
