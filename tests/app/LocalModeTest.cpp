/*
 * Drives the window's local panel through its modes and file choices without ever starting a
 * backup or a restore. Each test clicks buttons by name, after queuing the answers the file
 * dialogs and message boxes will give, since one click can run a whole exchange before it returns.
 * The panel is then compared as one LocalState value, and the two file dialogs are asked
 * separately for the name they hold. Answers are used in the order they were queued, so they must
 * be in place before the click that needs them.
 */
#include "WindowFixture.h"

#include "PosixCalls.h"

#include "kestrova/app/FileDialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::FileDialog;
using kestrova::app::MessageDialog;
using kestrova::testing::LocalState;
using kestrova::testing::ScopedLocale;
using kestrova::testing::WindowTest;
using kestrova::testing::writeFile;

namespace {

// The bare name, without a folder: tests put backup/ before it for the save dialog's path, while
// the edit shows such a name after a single backslash.
const QString Proposed = u"MvBcK 12-11-2018 20-59-00.zip"_s;

// These constants are initialised in the order they are written, so Proposed has to stay above
// BackupMode, which is built from it.
const LocalState AtStart = kestrova::testing::atStart();
const LocalState BackupMode = kestrova::testing::backupMode(Proposed);
const LocalState RestoreMode = kestrova::testing::restoreMode();

class LocalModeTest : public WindowTest {
protected:
    // No data tree is made, because no test here presses btn4.
    void SetUp() override { openWindow(); }

    // The dialogs' names matter beyond the edit's text: a backup goes to the name held by
    // dlgSave1, even if the edit has been changed since.
    FileDialog* openDialog() const { return control<FileDialog>(u"dlgOpen1"_s); }
    FileDialog* saveDialog() const { return control<FileDialog>(u"dlgSave1"_s); }
};

} // namespace

TEST_F(LocalModeTest, StartsWaitingForAMode) {
    EXPECT_EQ(localState(), AtStart);
    click(u"btn1"_s); // disabled: no dialog runs
    EXPECT_TRUE(fileDialogs().takeRuns().empty());
}

TEST_F(LocalModeTest, BackupModeProposesADatedArchiveInTheBackupFolder) {
    click(u"btn2"_s);
    EXPECT_EQ(localState(), BackupMode);
    EXPECT_EQ(saveDialog()->fileName(), at(u"backup/"_s + Proposed));
    EXPECT_TRUE(openDialog()->fileName().isEmpty());
}

// Qt hands the focus on when the focused widget is disabled, and a line edit reached as if by Tab
// selects all its text. The window is activated first because focus only takes effect in an active
// window.
TEST_F(LocalModeTest, TheFocusLeavesADisabledButtonWithoutSelectingTheEditsText) {
    window().activateWindow();
    click(u"btn2"_s); // disables itself while it has the focus
    EXPECT_FALSE(control<QLineEdit>(u"edt1"_s)->hasSelectedText());
}

TEST_F(LocalModeTest, KeepsSeparatorsOtherThanSlashAndColonInTheProposedName) {
    KESTROVA_SKIP_ON_WINDOWS("the date comes from the user's regional settings, which a test "
                             "cannot change for itself alone, not from the C library's locale");
    // Set before the click, since the name is built when the mode is chosen. The time 20:59:00
    // becomes 20-59-00, but the dots of 12.11.2018 stay.
    ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.ok());
    click(u"btn2"_s);
    EXPECT_EQ(control<QLineEdit>(u"edt1"_s)->text(), u"\\MvBcK 12.11.2018 20-59-00.zip"_s);
}

TEST_F(LocalModeTest, RestoreModeWaitsForAnArchive) {
    // Backup mode comes first so that dlgSave1 holds a name; otherwise finding it empty afterwards
    // would prove nothing.
    click(u"btn2"_s);
    click(u"btn3"_s);
    EXPECT_EQ(localState(), RestoreMode);
    EXPECT_TRUE(saveDialog()->fileName().isEmpty());
}

TEST_F(LocalModeTest, ChoosingAnArchiveInRestoreModeShowsItsFullPathAndEnablesTheRun) {
    click(u"btn3"_s);
    const QString archive = at(u"backup/ancienne.zip"_s);
    // Two bytes are enough: choosing an archive does not check it, the run does.
    writeFile(archive, "PK");
    fileDialogs().answerNext(archive);
    click(u"btn1"_s);

    const auto runs = fileDialogs().takeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].dialog, u"dlgOpen1"_s);
    EXPECT_EQ(runs[0].initialDir, at(u"backup"_s));
    LocalState chosen = RestoreMode;
    chosen.btn4Enabled = true;
    chosen.edt1Text = QDir::toNativeSeparators(archive); // as the system writes paths
    EXPECT_EQ(localState(), chosen);
    EXPECT_EQ(openDialog()->fileName(), archive);
}

TEST_F(LocalModeTest, CancellingTheChoiceChangesNothing) {
    click(u"btn3"_s);
    // An empty optional stands for a cancelled dialog.
    fileDialogs().answerNext(std::nullopt);
    click(u"btn1"_s);
    EXPECT_EQ(localState(), RestoreMode);
    EXPECT_TRUE(openDialog()->fileName().isEmpty());

    click(u"btn2"_s);
    fileDialogs().answerNext(std::nullopt);
    click(u"btn1"_s);
    EXPECT_EQ(localState(), BackupMode);
    EXPECT_EQ(saveDialog()->fileName(), at(u"backup/"_s + Proposed));
}

TEST_F(LocalModeTest, BrowsingInBackupModeStartsFromTheProposedName) {
    click(u"btn2"_s);
    const QString existing = at(u"backup/existante.zip"_s);
    writeFile(existing, "old");
    fileDialogs().answerNext(existing);
    click(u"btn1"_s);
    const auto runs = fileDialogs().takeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].dialog, u"dlgSave1"_s);
    EXPECT_EQ(runs[0].fileName, at(u"backup/"_s + Proposed));
    // Replaced without a question.
    EXPECT_EQ(control<QLineEdit>(u"edt1"_s)->text(), QDir::toNativeSeparators(existing));
    EXPECT_EQ(saveDialog()->fileName(), existing);
}

TEST_F(LocalModeTest, ANewFileIsCreatedOnlyAfterTheUserAgrees) {
    click(u"btn2"_s);
    const QString first = at(u"backup/premier.zip"_s);
    const QString second = at(u"backup/second"_s); // typed without extension
    // One click uses all four answers: first is named, its creation refused, second named, its
    // creation accepted. Hence two dialog runs and two questions below.
    fileDialogs().answerNext(first);
    messageBoxes().answerNext(false); // back to the dialog
    fileDialogs().answerNext(second);
    messageBoxes().answerNext(true);
    click(u"btn1"_s);

    const auto runs = fileDialogs().takeRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].fileName, first); // the dialog opened again on the name typed
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Question);
    EXPECT_TRUE(boxes[0].text.contains(u"Ce fichier n'existe pas."_s));
    EXPECT_EQ(saveDialog()->fileName(), second + u".zip"_s);
    EXPECT_EQ(control<QLineEdit>(u"edt1"_s)->text(), QDir::toNativeSeparators(second + u".zip"_s));
}

TEST_F(LocalModeTest, SwitchingPanelsKeepsTheLocalState) {
    // Written before the window is opened again, as this file is what makes it start on the online
    // panel; img2 then leads to the local one.
    writeFile(at(u"mvcloud.lic"_s), "account");
    openWindow(); // on the online panel
    click(u"img2"_s);
    click(u"btn3"_s);
    fileDialogs().answerNext(at(u"backup/a.zip"_s));
    click(u"btn1"_s);
    const LocalState before = localState();
    click(u"img1"_s);
    EXPECT_TRUE(control(u"grp2"_s)->isVisible());
    click(u"img2"_s);
    EXPECT_EQ(localState(), before);
    EXPECT_EQ(openDialog()->fileName(), at(u"backup/a.zip"_s));
}
