/*
 * Drives the window's local panel by clicking its buttons and checks how it moves between its
 * start, backup and restore modes. Most checks compare the whole panel, read by localState(), with
 * one of three reference rows, so an unexpected change in another control fails too. File and
 * message dialogs are scripted: answers are queued with answerNext() before the click that opens
 * the dialog, and takeRuns() then tells which dialog ran and with what folder and name.
 */
#include "WindowFixture.h"

#include "kestrova/app/FileDialog.h"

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

// Matches only while the window's clock and the locale's date format yield this same text; hyphens
// stand where the date has slashes and the time has colons.
const QString Proposed = u"MvBcK 12-11-2018 20-59-00.zip"_s;

// The rows of the state table: btn2, btn3, btn4 (enabled, shown, caption), btn1, edt1 (enabled,
// text), lbl2, the wheel's position.
// clang-format off
const LocalState AtStart = {true, true, false, false, u"Executer"_s, false, false, {},
                            u"Veuillez choisir un mode ci-dessus (Sauvegarde ou Restauration)"_s, 0};
// The edit shows the name behind a lone backslash, while the save dialog holds the full path under
// backup/.
const LocalState BackupMode = {false, true, true, true, u"Sauvegarder"_s, true, true,
                               u'\\' + Proposed, u"Mode Sauvegarde"_s, 0};
// btn4 is shown but disabled, because no archive has been chosen yet.
const LocalState RestoreMode = {true, false, false, true, u"Restaurer"_s, true, true, {},
                                u"Mode Restauration"_s, 0};
// clang-format on

class LocalModeTest : public WindowTest {
protected:
    void SetUp() override { openWindow(); }

    FileDialog* openDialog() const { return control<FileDialog>(u"dlgOpen1"_s); }
    FileDialog* saveDialog() const { return control<FileDialog>(u"dlgSave1"_s); }
};

} // namespace

TEST_F(LocalModeTest, StartsWaitingForAMode) {
    EXPECT_EQ(localState(), AtStart);
    click(u"btn1"_s); // disabled: no dialog runs
    EXPECT_TRUE(FileDialog::takeRuns().empty());
}

TEST_F(LocalModeTest, BackupModeProposesADatedArchiveInTheBackupFolder) {
    click(u"btn2"_s);
    EXPECT_EQ(localState(), BackupMode);
    EXPECT_EQ(saveDialog()->fileName(), at(u"backup/"_s + Proposed));
    EXPECT_TRUE(openDialog()->fileName().isEmpty());
}

TEST_F(LocalModeTest, TheFocusLeavesADisabledButtonWithoutSelectingTheEditsText) {
    // Qt gives keyboard focus only within an active window.
    window().activateWindow();
    click(u"btn2"_s); // disables itself while it has the focus
    // Qt hands the focus of a disabled widget to the next one in the tab order, and a QLineEdit
    // reached that way selects all its text, which the next key typed would replace.
    EXPECT_FALSE(control<QLineEdit>(u"edt1"_s)->hasSelectedText());
}

TEST_F(LocalModeTest, KeepsSeparatorsOtherThanSlashAndColonInTheProposedName) {
    ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.ok());
    click(u"btn2"_s);
    // The dots of the German date stay, while the time 20:59:00 still becomes 20-59-00.
    EXPECT_EQ(control<QLineEdit>(u"edt1"_s)->text(), u"\\MvBcK 12.11.2018 20-59-00.zip"_s);
}

TEST_F(LocalModeTest, RestoreModeWaitsForAnArchive) {
    // Fills in a proposed name first, so that the switch to restore mode has something to clear.
    click(u"btn2"_s);
    click(u"btn3"_s);
    EXPECT_EQ(localState(), RestoreMode);
    EXPECT_TRUE(saveDialog()->fileName().isEmpty());
}

TEST_F(LocalModeTest, ChoosingAnArchiveInRestoreModeShowsItsFullPathAndEnablesTheRun) {
    click(u"btn3"_s);
    const QString archive = at(u"backup/ancienne.zip"_s);
    writeFile(archive, "PK");
    FileDialog::answerNext(archive);
    click(u"btn1"_s);

    const auto runs = FileDialog::takeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].dialog, u"dlgOpen1"_s);
    EXPECT_EQ(runs[0].initialDir, at(u"backup"_s));
    // Only two fields differ from RestoreMode, so the comparison also proves that the label and
    // the wheel stay as they were.
    LocalState chosen = RestoreMode;
    chosen.btn4Enabled = true;
    chosen.edt1Text = archive;
    EXPECT_EQ(localState(), chosen);
    EXPECT_EQ(openDialog()->fileName(), archive);
}

TEST_F(LocalModeTest, CancellingTheChoiceChangesNothing) {
    click(u"btn3"_s);
    FileDialog::answerNext(std::nullopt);
    click(u"btn1"_s);
    EXPECT_EQ(localState(), RestoreMode);
    EXPECT_TRUE(openDialog()->fileName().isEmpty());

    // In backup mode a cancelled dialog must keep the proposed name, not empty it.
    click(u"btn2"_s);
    FileDialog::answerNext(std::nullopt);
    click(u"btn1"_s);
    EXPECT_EQ(localState(), BackupMode);
    EXPECT_EQ(saveDialog()->fileName(), at(u"backup/"_s + Proposed));
}

TEST_F(LocalModeTest, BrowsingInBackupModeStartsFromTheProposedName) {
    click(u"btn2"_s);
    const QString existing = at(u"backup/existante.zip"_s);
    // The file has to exist, since a missing one would bring up the question about creating it.
    writeFile(existing, "old");
    FileDialog::answerNext(existing);
    click(u"btn1"_s);
    const auto runs = FileDialog::takeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].dialog, u"dlgSave1"_s);
    EXPECT_EQ(runs[0].fileName, at(u"backup/"_s + Proposed));
    EXPECT_EQ(control<QLineEdit>(u"edt1"_s)->text(), existing); // replaced without a question
    EXPECT_EQ(saveDialog()->fileName(), existing);
}

TEST_F(LocalModeTest, ANewFileIsCreatedOnlyAfterTheUserAgrees) {
    click(u"btn2"_s);
    const QString first = at(u"backup/premier.zip"_s);
    const QString second = at(u"backup/second"_s); // typed without extension
    // Both queues are used up within the single click below: first is declined, second is
    // accepted, hence two dialog runs and two boxes.
    FileDialog::answerNext(first);
    MessageDialog::answerNext(false); // back to the dialog
    FileDialog::answerNext(second);
    MessageDialog::answerNext(true);
    click(u"btn1"_s);

    const auto runs = FileDialog::takeRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].fileName, first); // the dialog opened again on the name typed
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Question);
    EXPECT_TRUE(boxes[0].text.contains(u"Ce fichier n'existe pas."_s));
    EXPECT_EQ(saveDialog()->fileName(), second + u".zip"_s);
    EXPECT_EQ(control<QLineEdit>(u"edt1"_s)->text(), second + u".zip"_s);
}

TEST_F(LocalModeTest, SwitchingPanelsKeepsTheLocalState) {
    // Must be written before the window opens; the one SetUp opened started without it, so the
    // window is opened again.
    writeFile(at(u"mvcloud.lic"_s), "account");
    openWindow(); // on the online panel
    click(u"img2"_s);
    click(u"btn3"_s);
    FileDialog::answerNext(at(u"backup/a.zip"_s));
    click(u"btn1"_s);
    const LocalState before = localState();
    click(u"img1"_s);
    EXPECT_TRUE(control(u"grp2"_s)->isVisible());
    click(u"img2"_s);
    EXPECT_EQ(localState(), before);
    EXPECT_EQ(openDialog()->fileName(), at(u"backup/a.zip"_s));
}
