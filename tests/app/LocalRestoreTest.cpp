#include "PosixCalls.h"
#include "WindowFixture.h"

#include "kestrova/app/FileDialog.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/RestoreMarker.h"
#include "kestrova/controls/ProgressWheel.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::FileDialog;
using kestrova::app::MessageDialog;
using kestrova::testing::errorRaised;
using kestrova::testing::LocalState;
using kestrova::testing::readFile;
using kestrova::testing::WheelColours;
using kestrova::testing::WindowTest;
using kestrova::testing::writeFile;

namespace {

// The local panel once a restore of archive has run: restore mode, the archive chosen, lbl2 and
// the wheel as the restore left them.
LocalState restoreEnded(const QString& archive, const QString& text, int position,
                        WheelColours colours = WheelColours::YellowToGreen) {
    LocalState state = kestrova::testing::restoreMode();
    state.btn4Enabled = true;
    state.edt1Text = QDir::toNativeSeparators(archive); // as the system writes paths
    state.lbl2Text = text;
    state.wheelPosition = position;
    state.wheelColours = colours;
    return state;
}

// The final text names the safety copy by its file name.
LocalState restored(const QString& archive, const QString& safetyCopy) {
    return restoreEnded(archive,
                        u"Restauration terminée (copie de sécurité : %1)"_s.arg(safetyCopy), 100);
}

const QString SafetyCopyText = u"Copie de sécurité des données actuelles ..."_s;

LocalState refused(const QString& archive) {
    return restoreEnded(archive, u"Erreur, Fichier de sauvegarde invalide"_s, 44,
                        WheelColours::Red);
}

class LocalRestoreTest : public WindowTest {
protected:
    void SetUp() override {
        makeDataTree();
        openWindow();
    }

    // A backup of the data tree as it now stands, made by the archive core.
    QString backup(const QString& name) {
        const QString archive = at(u"backup/"_s + name);
        kestrova::archive::buildBackup(base(), archive, [](kestrova::archive::BackupMilestone) {});
        return archive;
    }

    // "Mode Restauration", then "Parcourir" confirmed on archive.
    void chooseArchive(const QString& archive) {
        click(u"btn3"_s);
        fileDialogs().answerNext(archive);
        click(u"btn1"_s);
    }
};

} // namespace

TEST_F(LocalRestoreTest, BackupThenRestoreThenCloseLeavesOneTwoZero) {
    click(u"btn2"_s);
    click(u"btn4"_s);
    const QString archive = at(u"backup/MvBcK 12-11-2018 20-59-00.zip"_s);
    changeTheDataTree();

    chooseArchive(archive);
    const QByteArray archiveBytes = readFile(archive);
    click(u"btn4"_s);
    // Named like backups, with a prefix of its own.
    EXPECT_EQ(localState(), restored(archive, u"MvSecu 12-11-2018 20-59-00.zip"_s));
    expectTheDataTreeBack();
    EXPECT_EQ(status(), "12");
    EXPECT_EQ(readFile(archive), archiveBytes);

    click(u"btn4"_s); // still in restore mode, on the same archive, in the same second
    EXPECT_EQ(localState(), restored(archive, u"MvSecu 12-11-2018 20-59-00 (2).zip"_s));
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(status(), "1220");
}

TEST_F(LocalRestoreTest, RefusesEveryArchiveItsSidecarDoesNotVouchFor) {
    const QString good = backup(u"bonne.zip"_s);
    writeFile(at(u"Logs/journal.log"_s), "other data");
    const QString other = backup(u"autre.zip"_s);

    struct Case {
        const char* what;
        QString archive;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"no sidecar", at(u"sans.zip"_s),
         [&](const QString& path) {
             QFile::copy(good, path);
         }},
        {"the sidecar of another archive", at(u"echange.zip"_s),
         [&](const QString& path) {
             QFile::copy(good, path);
             QFile::copy(other + u".ini"_s, path + u".ini"_s);
         }},
        {"an archive one byte shorter", at(u"courte.zip"_s),
         [&](const QString& path) {
             QFile::copy(good, path);
             QFile::copy(good + u".ini"_s, path + u".ini"_s);
             QFile(path).resize(QFileInfo(path).size() - 1);
         }},
        {"a text file with a made-up sidecar", at(u"texte.zip"_s),
         [&](const QString& path) {
             writeFile(path, "pas une archive");
             writeFile(path + u".ini"_s,
                       kestrova::archive::maskchars(kestrova::archive::md5Hex(path)).toUtf8());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(c.archive);
        chooseArchive(c.archive);
        click(u"btn4"_s);
        EXPECT_EQ(localState(), refused(c.archive));
        EXPECT_EQ(readFile(at(u"Logs/journal.log"_s)), "other data"); // nothing extracted
        EXPECT_FALSE(statusExists());
    }
}

TEST_F(LocalRestoreTest, TheWheelStaysRedUntilTheRunButtonIsPressed) {
    writeFile(at(u"faux.zip"_s), "pas une archive");
    chooseArchive(at(u"faux.zip"_s));
    click(u"btn4"_s);
    ASSERT_EQ(localState().wheelColours, WheelColours::Red);

    click(u"btn2"_s); // switching modes moves the wheel back to 0 and leaves its colours
    EXPECT_EQ(localState().wheelPosition, 0);
    EXPECT_EQ(localState().wheelColours, WheelColours::Red);

    click(u"btn4"_s); // a backup
    EXPECT_EQ(localState().wheelPosition, 100);
    EXPECT_EQ(localState().wheelColours, WheelColours::YellowToGreen);
}

TEST_F(LocalRestoreTest, ADamagedArchiveWithAMatchingSidecarIsShownAndStopsThePanel) {
    const QString archive = backup(u"abimee.zip"_s);
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("XX"); // the first local header loses its signature
    file.close();
    writeFile(archive + u".ini"_s,
              kestrova::archive::maskchars(kestrova::archive::md5Hex(archive)).toUtf8());

    chooseArchive(archive);
    click(u"btn4"_s);
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Error);
    const std::optional<QString> safetyCopy = kestrova::archive::readRestoreMarker(base());
    ASSERT_TRUE(safetyCopy); // the next start will say it too
    EXPECT_EQ(boxes[0].text, kestrova::archive::partlyRestoredText(
                                 u"Signature de l'en-tête local Zip non valide"_s, *safetyCopy) +
                                 u'.');
    LocalState chosen = restored(archive, {});
    EXPECT_EQ(localState(), errorRaised(chosen, u"Vérification de la validité du fichier"_s, 99));
    EXPECT_FALSE(statusExists());
}

TEST_F(LocalRestoreTest, ClosingDuringARestoreWritesZeroAtOnceAndClosesWhenItEnds) {
    const QString archive = backup(u"fermeture.zip"_s);
    changeTheDataTree();
    chooseArchive(archive);

    LocalState during{};
    // Asked at the restore's first progress report, when the window processes its events.
    const CloseDuringWork seen = closeDuringWork(
        u"lbl2"_s, [&] { click(u"btn4"_s); }, [&] { during = localState(); });

    // Meanwhile the four buttons were disabled and the wheel was at the first entry's start.
    EXPECT_EQ(during,
              errorRaised(restored(archive, {}), u"Vérification de la validité du fichier"_s, 0));
    EXPECT_FALSE(seen.closedAtOnce);
    EXPECT_EQ(seen.statusAfterClose, "0");
    EXPECT_EQ(seen.statusTexts, QStringList{closingNotice()});
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(status(), "02");
    expectTheDataTreeBack();
}

namespace {

// What the label showed each time it was painted, with the wheel's position at that moment.
class PaintedTexts final : public QObject {
public:
    PaintedTexts(QLabel* label, const kestrova::controls::TProgressWheel* wheel)
        : m_label(label), m_wheel(wheel) {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted.append(u"%1 @ %2"_s.arg(m_label->text()).arg(m_wheel->position()));
        return false;
    }
    QStringList painted;

private:
    QLabel* m_label;
    const kestrova::controls::TProgressWheel* m_wheel;
};

} // namespace

// Before the first entry is extracted the data as they stand are saved; that safety copy is an
// ordinary backup, so restoring it brings those data back.
TEST_F(LocalRestoreTest, ARestoreSavesTheCurrentDataFirstAndThatCopyUndoesIt) {
    const QString archive = backup(u"hier.zip"_s);
    changeTheDataTree();
    chooseArchive(archive);
    PaintedTexts texts(control<QLabel>(u"lbl2"_s),
                       control<kestrova::controls::TProgressWheel>(u"prgw1"_s));
    click(u"btn4"_s);

    const QString safetyCopy = u"MvSecu 12-11-2018 20-59-00.zip"_s;
    EXPECT_EQ(localState(), restored(archive, safetyCopy));
    // Shown while it is made, the wheel left where the sidecar check put it.
    EXPECT_TRUE(texts.painted.contains(SafetyCopyText + u" @ 99"_s))
        << texts.painted.join(u" | "_s).toStdString();
    expectTheDataTreeBack();
    EXPECT_TRUE(QFileInfo(at(u"backup/"_s + safetyCopy + u".ini"_s)).isFile());
    EXPECT_FALSE(QFileInfo::exists(at(u"backup/"_s + safetyCopy + u".log"_s)));

    m_now += 60;
    chooseArchive(at(u"backup/"_s + safetyCopy));
    click(u"btn4"_s);
    EXPECT_EQ(localState(),
              restored(at(u"backup/"_s + safetyCopy), u"MvSecu 12-11-2018 21-00-00.zip"_s));
    EXPECT_EQ(readFile(at(u"Logs/journal.log"_s)), "changed since the backup");
    EXPECT_EQ(status(), "22");
}

TEST_F(LocalRestoreTest, ASafetyCopyThatFailsExtractsNothing) {
    const QString archive = at(u"ailleurs/hier.zip"_s);
    QDir().mkpath(at(u"ailleurs"_s));
    kestrova::archive::buildBackup(base(), archive, [](kestrova::archive::BackupMilestone) {});
    changeTheDataTree();
    QDir(at(u"backup"_s)).removeRecursively();
    writeFile(at(u"backup"_s), "a file where the backup folder should be");
    chooseArchive(archive);
    click(u"btn4"_s);

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Error);
    EXPECT_TRUE(boxes[0].text.startsWith(u"Impossible de créer le dossier"_s))
        << boxes[0].text.toStdString();
    EXPECT_EQ(localState(), errorRaised(restored(archive, {}), SafetyCopyText, 99));
    EXPECT_EQ(readFile(at(u"Logs/journal.log"_s)), "changed since the backup");
    EXPECT_FALSE(QFileInfo::exists(at(u"index.inf"_s)));
    EXPECT_FALSE(statusExists());
}

// What the restore left out is said as the backup says it: counted in the final text, listed
// beside the archive, and the code written all the same.
TEST_F(LocalRestoreTest, SaysHowManyFilesItDidNotRestoreAndListsThem) {
    KESTROVA_SKIP_ON_WINDOWS("symbolic links need a privilege there; junctions are left unproven");
    const QString archive = backup(u"avec lien.zip"_s);
    const QString outside = at(u"ailleurs"_s);
    writeFile(outside + u"/hors.txt"_s, "outside the data tree");
    QDir(at(u"Transfert"_s)).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, at(u"Transfert"_s)));

    chooseArchive(archive);
    click(u"btn4"_s);
    const QString safetyCopy = u"MvSecu 12-11-2018 20-59-00.zip"_s;
    EXPECT_EQ(localState(),
              restoreEnded(archive,
                           u"Restauration terminée : 1 fichier non restauré (copie de sécurité : "
                           u"%1)"_s.arg(safetyCopy),
                           100));
    EXPECT_EQ(status(), "2");
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{u"hors.txt"_s});
    const QString log = QString::fromUtf8(readFile(archive + u".restauration.log"_s));
    EXPECT_TRUE(log.startsWith(u"Transfert/"_s)) << log.toStdString();
    EXPECT_TRUE(log.endsWith(u" : lien symbolique ou jonction sur le chemin, non suivi\r\n"_s))
        << log.toStdString();
}
