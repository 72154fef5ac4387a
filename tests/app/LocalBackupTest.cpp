#include "WindowFixture.h"

#include "PosixCalls.h"
#include "SystemFiles.h"

#include "kestrova/app/FileDialog.h"
#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::FileDialog;
using kestrova::app::MessageDialog;
using kestrova::testing::errorRaised;
using kestrova::testing::LocalState;
using kestrova::testing::readFile;
using kestrova::testing::WindowTest;
using kestrova::testing::writeFile;

namespace {

// The time in the name is that of the fixture's clock when btn2 is clicked, so a test that moves
// m_now before that click would get another name.
const QString Proposed = u"backup/MvBcK 12-11-2018 20-59-00.zip"_s;

const LocalState InBackupMode = kestrova::testing::backupMode(u"MvBcK 12-11-2018 20-59-00.zip"_s);

// Finished, with the name of the next backup proposed: the clock has not moved, so the name of the
// moment is taken by the archive just made.
LocalState backupFinished() {
    LocalState state = kestrova::testing::backupMode(u"MvBcK 12-11-2018 20-59-00 (2).zip"_s);
    state.lbl2Text = u"Sauvegarde terminée"_s;
    state.wheelPosition = 100;
    return state;
}
const LocalState BackupFinished = backupFinished();

class LocalBackupTest : public WindowTest {
protected:
    // No mode is chosen here: each test can still change the tree or block a file before it clicks
    // btn2.
    void SetUp() override {
        makeDataTree();
        openWindow();
    }

    // The archive's entry names as Python's zipfile reads them, one per line.
    QString entriesOf(const QString& archive) {
        // The path goes in as an argument, not inside the script, so the spaces and any quotes in
        // a name need no escaping.
        const auto listed = kestrova::testing::run(
            u"python3"_s,
            {u"-c"_s,
             u"import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"_s,
             archive});
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and this method
        // has one to return.
        EXPECT_EQ(listed.exitCode, 0) << listed.output.toStdString();
        return listed.output;
    }

    // The ASSERT leaves only this method when the archive is missing; the calling test goes on.
    void expectArchiveWithSidecar(const QString& archive) {
        ASSERT_TRUE(QFileInfo(archive).isFile());
        const QString entries = entriesOf(archive);
        EXPECT_TRUE(entries.contains(u"Patients/Cat0/Cmt/note.txt"_s)) << entries.toStdString();
        EXPECT_TRUE(entries.contains(u"utilisateur.inf"_s));
        // The search runs over the whole listing, so the name is refused in subfolders as well.
        EXPECT_FALSE(entries.contains(u"Confg.inf"_s));
        // The sidecar is the masked MD5 of the archive. It is computed again from the file on
        // disk, so it matches only if the archive was complete when its sum was taken.
        EXPECT_EQ(QString::fromUtf8(readFile(archive + u".ini"_s)),
                  kestrova::archive::maskchars(kestrova::archive::md5Hex(archive)));
    }
};

} // namespace

TEST_F(LocalBackupTest, SaveWritesTheProposedArchiveWithItsSidecarAndCodeOne) {
    click(u"btn2"_s);
    click(u"btn4"_s);
    expectArchiveWithSidecar(at(Proposed));
    EXPECT_EQ(localState(), BackupFinished);
    EXPECT_EQ(status(), "1");
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));

    // The close adds its 0 behind the backup's 1, hence "10" and not "0".
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(status(), "10");
}

// Each run writes a new backup: after one ends, the next gets the name of that moment, never the
// name of a backup already made.
TEST_F(LocalBackupTest, RunningAgainAfterABackupWritesANewArchive) {
    click(u"btn2"_s);
    m_now += 3600;
    click(u"btn4"_s); // named when the mode was chosen
    EXPECT_EQ(control<QLineEdit>(u"edt1"_s)->text(), u"\\MvBcK 12-11-2018 21-59-00.zip"_s);
    m_now += 60;
    click(u"btn4"_s);
    click(u"btn4"_s); // in the same second as the one before
    for (const QString& name : {Proposed, u"backup/MvBcK 12-11-2018 21-59-00.zip"_s,
                                u"backup/MvBcK 12-11-2018 22-00-00.zip"_s}) {
        SCOPED_TRACE(name.toStdString());
        expectArchiveWithSidecar(at(name));
    }
    EXPECT_EQ(QDir(at(u"backup"_s)).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(control<QLineEdit>(u"edt1"_s)->text(), u"\\MvBcK 12-11-2018 22-00-00 (2).zip"_s);
    EXPECT_EQ(status(), "111");
}

// After a backup into a folder chosen in the dialog, the next one goes to that folder too.
TEST_F(LocalBackupTest, TheNextBackupStaysInTheFolderLastChosen) {
    click(u"btn2"_s);
    QDir().mkpath(at(u"ailleurs"_s));
    fileDialogs().answerNext(at(u"ailleurs/copie.zip"_s));
    messageBoxes().answerNext(true);
    click(u"btn1"_s);
    takeBoxes();
    m_now += 5;
    click(u"btn4"_s);
    const QString next = at(u"ailleurs/MvBcK 12-11-2018 20-59-05.zip"_s);
    EXPECT_EQ(control<QLineEdit>(u"edt1"_s)->text(), QDir::toNativeSeparators(next));
    click(u"btn4"_s);
    expectArchiveWithSidecar(at(u"ailleurs/copie.zip"_s));
    expectArchiveWithSidecar(next);
}

TEST_F(LocalBackupTest, SaveWritesTheArchiveChosenInTheDialogNotTheTextOfTheEdit) {
    click(u"btn2"_s);
    const QString chosen = at(u"ailleurs/copie.zip"_s);
    QDir().mkpath(at(u"ailleurs"_s));
    fileDialogs().answerNext(chosen);
    messageBoxes().answerNext(true);
    click(u"btn1"_s);
    takeBoxes();
    control<QLineEdit>(u"edt1"_s)->setText(at(u"backup/tapé.zip"_s));
    click(u"btn4"_s);
    expectArchiveWithSidecar(chosen);
    EXPECT_FALSE(QFileInfo::exists(at(u"backup/tapé.zip"_s)));
    EXPECT_FALSE(QFileInfo::exists(at(Proposed)));
}

TEST_F(LocalBackupTest, AMissingDataFolderIsShownAndLeavesTheFourButtonsDisabled) {
    QDir(at(u"Mvmtn"_s)).removeRecursively();
    click(u"btn2"_s);
    click(u"btn4"_s);

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Error);
    EXPECT_EQ(boxes[0].title, u"Mirovel Backup/Restore"_s);
    EXPECT_EQ(boxes[0].text, u"Impossible de trouver le chemin spécifié."_s);
    const LocalState failed = errorRaised(InBackupMode, u"Sauvegarde en cours ..."_s, 9);
    EXPECT_EQ(localState(), failed);
    EXPECT_FALSE(statusExists());

    click(u"btn3"_s); // no way back to the other local states
    EXPECT_EQ(localState(), failed);
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(status(), "0");
}

TEST_F(LocalBackupTest, AnUnwritableStatusFileEndsTheBackupWithTheButtonsDisabled) {
    QDir().mkpath(at(u"transit"_s)); // a folder stands where the status file should be
    click(u"btn2"_s);
    click(u"btn4"_s);
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(u"Impossible d"_s)) << boxes[0].text.toStdString();
    expectArchiveWithSidecar(at(Proposed));
    // The code comes after the last text: the buttons stay as the error left them.
    const LocalState stopped = errorRaised(InBackupMode, u"Sauvegarde terminée"_s, 100);
    EXPECT_EQ(localState(), stopped);
}

// Found before the archive takes its name: no archive stands without its sidecar.
TEST_F(LocalBackupTest, ASidecarThatCannotBeWrittenStopsTheWheelAtTheChecksumStep) {
    click(u"btn2"_s);
    QDir().mkpath(at(Proposed + u".ini"_s)); // a folder stands where the sidecar should be
    click(u"btn4"_s);
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(u"Impossible de créer le fichier"_s))
        << boxes[0].text.toStdString();
    EXPECT_EQ(localState(), errorRaised(InBackupMode, u"Apposition de la somme de contrôle"_s, 95));
    EXPECT_FALSE(statusExists());
    EXPECT_FALSE(QFileInfo::exists(at(Proposed)));
}

TEST_F(LocalBackupTest, AnUnwritableStatusFileKeepsTheWindowOpenOnClose) {
    QDir().mkpath(at(u"transit"_s));
    EXPECT_FALSE(closeWindow());
    EXPECT_TRUE(window().isVisible());
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Error);

    // Once the obstacle is gone the same close succeeds, and the single 0 shows that the refused
    // attempt left nothing behind.
    QDir(at(u"transit"_s)).removeRecursively();
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(status(), "0");
}

// The completion code is still written (Mirovel relies on it), but the label counts what was left
// out and the list beside the archive names it; a complete run has no list.
TEST_F(LocalBackupTest, FilesLeftOutAreCountedInTheLabelAndListedBesideTheArchive) {
    if (!kestrova::testing::symbolicLinksWork())
        GTEST_SKIP() << kestrova::testing::NoSymbolicLinks;
    struct Step {
        const char* what;
        std::function<void()> change;
        QString label;
        QByteArray list;
    };
    // The list names each file as the system writes paths.
    const auto line = [](const QString& item, const QString& reason) {
        return (QDir::toNativeSeparators(item) + u" : "_s + reason + u"\r\n"_s).toUtf8();
    };
    const QByteArray link = line(u"Logs/lien"_s, u"lien symbolique, non suivi"_s);
    // The second file left out: a FIFO, or on Windows, which has none, a second link.
#ifdef _WIN32
    const auto leaveOutSecond = [&] {
        kestrova::testing::makeSymbolicLink(at(u"index.inf"_s), at(u"Patients/tube"_s));
    };
    const QByteArray second = line(u"Patients/tube"_s, u"lien symbolique, non suivi"_s);
#else
    const auto leaveOutSecond = [&] {
        ::mkfifo(QFile::encodeName(at(u"Patients/tube"_s)).constData(), 0644);
    };
    const QByteArray second = line(u"Patients/tube"_s, u"ce n'est pas un fichier ordinaire"_s);
#endif
    const Step steps[] = {
        {"one symbolic link",
         [&] { kestrova::testing::makeSymbolicLink(at(u"index.inf"_s), at(u"Logs/lien"_s)); },
         u"Sauvegarde terminée : 1 fichier non sauvegardé"_s, link},
        {"and a second file", leaveOutSecond, u"Sauvegarde terminée : 2 fichiers non sauvegardés"_s,
         link + second},
        {"nothing left out",
         [&] {
             QFile::remove(at(u"Logs/lien"_s));
             QFile::remove(at(u"Patients/tube"_s));
         },
         u"Sauvegarde terminée"_s,
         {}},
    };
    click(u"btn2"_s);
    QByteArray codes;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const QString list =
            at(u"backup/"_s + control<QLineEdit>(u"edt1"_s)->text().mid(1) + u".log"_s);
        click(u"btn4"_s);
        codes += '1';
        EXPECT_EQ(control<QLabel>(u"lbl2"_s)->text(), step.label);
        EXPECT_EQ(status(), codes);
        EXPECT_EQ(QFileInfo::exists(list), !step.list.isEmpty());
        if (!step.list.isEmpty()) {
            EXPECT_EQ(readFile(list), step.list);
        }
    }
}
