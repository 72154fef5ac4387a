#include "WindowFixture.h"

#include "kestrova/app/ApplicationSetup.h"
#include "kestrova/app/FileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::FileDialog;
using kestrova::app::MessageDialog;
using kestrova::testing::WindowTest;

namespace {

// What a dialog shows: its caption, the texts of its visible labels and buttons.
struct Seen {
    QString caption;
    QStringList labels;
    QStringList buttons;
};

Seen see(const QWidget* dialog) {
    Seen seen{dialog->windowTitle(), {}, {}};
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisibleTo(dialog) && !label->text().isEmpty())
            seen.labels << label->text();
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisibleTo(dialog))
            seen.buttons << button->text();
    return seen;
}

// Runs answer on the next modal dialog other than the one given, once it shows, from inside the
// dialog's own event loop. The watch ends with the window at the latest.
void whenShown(QWidget* window, const std::function<void(QWidget*)>& answer,
               QWidget* other = nullptr) {
    auto* poll = new QTimer(window);
    const QPointer<QWidget> previous(other);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, previous, answer] {
        QWidget* shown = QApplication::activeModalWidget();
        if (shown == nullptr || !shown->isVisible() || shown == previous.data())
            return;
        poll->stop();
        poll->deleteLater();
        answer(shown);
    });
    poll->start(10);
}

// The window's dialogs shown for real, after the program has set up the application. CTest runs
// them again under LANG=C, C.UTF-8 and en_US.UTF-8.
class DialogTexts : public WindowTest {
protected:
    void SetUp() override {
        kestrova::app::setUpApplication();
        showDialogs();
        openWindow();
    }
    void TearDown() override {
        qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
        WindowTest::TearDown();
    }
};

} // namespace

// Qt's texts and the captions are French whatever the user's language.
TEST_F(DialogTexts, ShowQtsTextsInFrenchAndTheCaptionsAsSet) {

    Seen open;
    whenShown(&window(), [&](QWidget* dialog) {
        open = see(dialog);
        static_cast<QDialog*>(dialog)->reject();
    });
    click(u"btn3"_s);
    click(u"btn1"_s);
    EXPECT_EQ(open.caption, u"Ouvrir"_s);
    for (const QString& text : {u"Voir dans :"_s, u"&Nom de fichier :"_s, u"Fichiers de type :"_s})
        EXPECT_TRUE(open.labels.contains(text))
            << text.toStdString() << " not in " << open.labels.join(u", "_s).toStdString();
    EXPECT_EQ(open.buttons, QStringList({u"&Ouvrir"_s, u"Annuler"_s}));

    // A new name in the save dialog is confirmed with Yes or No; No brings the dialog back.
    Seen save, question, again;
    whenShown(&window(), [&](QWidget* dialog) {
        save = see(dialog);
        whenShown(
            &window(),
            [&](QWidget* box) {
                question = see(box);
                whenShown(
                    &window(),
                    [&](QWidget* reopened) {
                        again = see(reopened);
                        static_cast<QDialog*>(reopened)->reject();
                    },
                    box);
                static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
            },
            dialog);
        dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(at(u"backup/nouvelle.zip"_s));
        static_cast<QDialog*>(dialog)->accept();
    });
    click(u"btn2"_s);
    click(u"btn1"_s);
    EXPECT_EQ(save.caption, u"Enregistrer sous"_s);
    EXPECT_EQ(save.buttons, QStringList({u"&Enregistrer"_s, u"Annuler"_s}));
    EXPECT_EQ(question.caption, u"Enregistrer sous"_s);
    // The box names the file as the system writes paths.
    EXPECT_EQ(question.labels.value(0),
              QDir::toNativeSeparators(at(u"backup/nouvelle.zip"_s)) +
                  u"\nCe fichier n'existe pas.\nVoulez-vous le créer ?"_s);
    EXPECT_EQ(question.buttons, QStringList({u"&Oui"_s, u"&Non"_s}));
    EXPECT_EQ(again.caption, u"Enregistrer sous"_s);
    EXPECT_FALSE(QFile::exists(at(u"backup/nouvelle.zip"_s)));
}

// Safety copies are archives like the others: the open dialog lists them beside the backups.
TEST_F(DialogTexts, TheOpenDialogListsSafetyCopiesLikeBackups) {
    for (const QString& name :
         {u"backup/MvBcK 12-11-2018 20-59-00.zip"_s, u"backup/MvSecu 12-11-2018 21-00-15.zip"_s,
          u"backup/MvSecu 12-11-2018 21-00-15.zip.ini"_s, u"backup/notes.txt"_s})
        kestrova::testing::writeFile(at(name), "bytes");
    QStringList listed;
    whenShown(&window(), [&](QWidget* dialog) {
        auto* view = dialog->findChild<QAbstractItemView*>(u"listView"_s);
        ASSERT_NE(view, nullptr);
        // The folder is read off the dialog's thread: wait for its two archives.
        auto* poll = new QTimer(dialog);
        int turns = 0;
        QObject::connect(poll, &QTimer::timeout, dialog, [&, view, poll, dialog] {
            listed.clear();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                listed << view->model()->index(row, 0, root).data().toString();
            if (listed.size() >= 2 || ++turns == 250) {
                poll->stop();
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        poll->start(20);
    });
    click(u"btn3"_s);
    click(u"btn1"_s);
    listed.sort();
    EXPECT_EQ(listed, QStringList({u"MvBcK 12-11-2018 20-59-00.zip"_s,
                                   u"MvSecu 12-11-2018 21-00-15.zip"_s}));
}

// Qt appends the application's display name to every caption once one is set; none is.
TEST_F(DialogTexts, NoApplicationNameFollowsTheCaptions) {
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(u"sonde"_s);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), u"sonde"_s);
    QCoreApplication::setApplicationName(name);
}
