#include "translations/QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList French = {u"&Annuler"_s, u"&Rétablir"_s, u"Co&uper"_s,          u"Cop&ier"_s,
                            u"Co&ller"_s,  u"Supprimer"_s, u"Tout sélectionner"_s};
class QtTranslations : public ::testing::Test {
protected:
    // Deleting a QTranslator also removes it from the application, which brings the English texts
    // back.
    void TearDown() override {
        qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
    }
};

// The menu is built on each call, so its texts follow the translators installed at that moment.
// The caller owns the menu, hence the unique_ptr.
QStringList menuOf(QLineEdit& edit) {
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    return texts;
}

} // namespace

// CTest runs this program again under LANG=C, C.UTF-8 and en_US.UTF-8: Qt's texts are French in
// each, and the user's locale, which the programs' numbers and dates follow, stays the user's.
TEST_F(QtTranslations, PutTheEditMenusIntoFrenchWhateverTheLanguage) {
    const QString language = qEnvironmentVariable("LC_ALL", qEnvironmentVariable("LANG"));
    EXPECT_TRUE(translations::installQtTranslations());
    QLineEdit edit(u"12"_s);
    EXPECT_EQ(menuOf(edit).join(u" | "_s).toStdString(), French.join(u" | "_s).toStdString())
        << "under " << language.toStdString();
    EXPECT_EQ(QLocale().name(), QLocale::system().name());
    if (!language.isEmpty()) {
        EXPECT_EQ(QLocale().name(), QLocale(language.section(u'.', 0, 0)).name());
    }
}

// On Windows the translations come from the program's folder, merged by windeployqt into one file.
TEST(QtTranslationsBesideTheProgram, AreFoundInTheFirstFolderThatHoldsThem) {
    const QTemporaryDir empty, program;
#ifdef _WIN32
    // Where the build put it, as the package does.
    const QString qtbase = QCoreApplication::applicationDirPath() + u"/translations/qtbase_fr.qm"_s;
#else
    const QString qtbase = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_fr.qm"_s;
#endif
    ASSERT_TRUE(QFile::copy(qtbase, program.filePath(u"qt_fr.qm"_s)));
    EXPECT_FALSE(translations::installQtTranslations({empty.path()}));
    EXPECT_TRUE(translations::installQtTranslations({empty.path(), program.path()}));
    QLineEdit edit(u"12"_s);
    EXPECT_EQ(menuOf(edit).join(u" | "_s).toStdString(), French.join(u" | "_s).toStdString());
    qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
}
