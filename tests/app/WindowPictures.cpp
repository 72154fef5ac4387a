// The pictures of the window in docs/, taken by scripts/window-pictures.sh under Xvfb: each test
// brings the window where a user would see it, checks what it shows, and saves the window as it
// paints itself into the folder named by KESTROVA_PICTURES.
#include "OnlineFixture.h"

#include "kestrova/cloud/AccountKey.h"
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/crypto/AgeKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <iostream>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::OnlineTest;
using kestrova::testing::writeFile;

namespace {

class WindowPictures : public OnlineTest {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no window is opened when
    // there is nowhere to save its picture.
    void SetUp() override {
        ASSERT_FALSE(m_folder.isEmpty()) << "KESTROVA_PICTURES names no folder";
    }

    void picture(const QString& name) {
        // Lets queued layout and paint events run first, so the grabbed picture shows the state
        // the test has just checked.
        QCoreApplication::processEvents();
        // mkpath also succeeds when the folder already exists, so several pictures can share it.
        ASSERT_TRUE(QDir().mkpath(m_folder));
        const QString path = QDir(m_folder).filePath(name);
        ASSERT_TRUE(window().grab().save(path, "PNG")) << path.toStdString();
        std::cout << "window saved to " << path.toStdString() << std::endl;
    }

    // The answer is queued between the two clicks: btn3 switches to restore mode, and btn1 runs
    // the dialog that consumes the answer.
    void chooseArchive(const QString& archive) {
        click(u"btn3"_s);
        fileDialogs().answerNext(archive);
        click(u"btn1"_s);
    }

    QString lbl2() const { return control<QLabel>(u"lbl2"_s)->text(); }

    // Read once, when the fixture is built; an unset variable gives an empty string, which SetUp
    // rejects.
    const QString m_folder = qEnvironmentVariable("KESTROVA_PICTURES");
};

} // namespace

TEST_F(WindowPictures, ARestoresFinalText) {
    makeDataTree();
    openWindow();
    click(u"btn2"_s);
    click(u"btn4"_s);
    changeTheDataTree();
    // Moves the clock from 20:59:00 to 21:00:15, the time expected below in the safety copy's
    // name.
    m_now += 75;
    chooseArchive(at(u"backup/MvBcK 12-11-2018 20-59-00.zip"_s));
    click(u"btn4"_s);
    ASSERT_EQ(lbl2(),
              u"Restauration terminée (copie de sécurité : MvSecu 12-11-2018 21-00-15.zip)"_s);
    picture(u"kestrova-restore-done.png"_s);
}

TEST_F(WindowPictures, ARefusedRestore) {
    makeDataTree();
    openWindow();
    click(u"btn2"_s);
    click(u"btn4"_s);
    const QString archive = at(u"backup/MvBcK 12-11-2018 20-59-00.zip"_s);
    // Overwrites the sidecar that belongs to the archive just saved, so the archive itself is
    // intact and only the digest comparison can fail.
    writeFile(archive + u".ini"_s, "not the archive's digest");
    chooseArchive(archive);
    click(u"btn4"_s);
    ASSERT_EQ(lbl2(), u"Erreur, Fichier de sauvegarde invalide"_s);
    picture(u"kestrova-refused.png"_s);
}

TEST_F(WindowPictures, TheListOfOnlineBackups) {
    makeDataTree();
    for (const QString& name : {u"MvBcK 09-11-2018 20-30-12"_s, u"MvBcK 10-11-2018 20-41-55"_s,
                                u"MvBcK 11-11-2018 20-35-03"_s, u"MvBcK 12-11-2018 20-32-47"_s})
        makeOnlineBackup(name);
    // The account gets a newly generated key and is written before the window opens; the label
    // checked at the end must then say that encryption is active.
    kestrova::cloud::CloudAccount account{m_service.token(), u"5"_s};
    account.key = kestrova::cloud::AccountKey(kestrova::crypto::AgeIdentity::generate());
    writeFile(at(u"mvcloud.lic"_s), kestrova::cloud::formatCloudAccount(account));
    openWindow(m_service.settings());
    click(u"btn7"_s);
    click(u"Connect"_s);
    ASSERT_EQ(lst1Items().size(), 4);
    clickListItem(3);
    ASSERT_TRUE(lbl3().endsWith(u" (chiffrement actif)"_s)) << lbl3().toStdString();
    picture(u"kestrova-online-list.png"_s);
}
