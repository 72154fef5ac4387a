/*
 * Checks installQtTranslations by its visible effect: the texts of a line edit's context menu,
 * which Qt itself supplies. An installed translator is a child of the application and acts on the
 * whole process, so each test deletes the translators when it is done; otherwise French would
 * carry over into the next test.
 */
#include "translations/QtTranslations.h"

#include <QAction>
#include <QApplication>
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

// Both lists follow the order of the menu's actions, since they are compared as one joined text.
const QStringList French = {u"&Annuler"_s, u"&Rétablir"_s, u"Co&uper"_s,          u"Cop&ier"_s,
                            u"Co&ller"_s,  u"Supprimer"_s, u"Tout sélectionner"_s};
const QStringList English = {u"&Undo"_s,  u"&Redo"_s,  u"Cu&t"_s,      u"&Copy"_s,
                             u"&Paste"_s, u"Delete"_s, u"Select All"_s};

struct Language {
    const char* name;
    QLocale locale;
    // The expected return value of installQtTranslations for this locale.
    bool installed;
    QStringList menu; // the edit menu of a line edit holding text
};

// GoogleTest finds this through the namespace of Language, and prints the name instead of the
// object's raw bytes.
void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

class QtTranslations : public ::testing::TestWithParam<Language> {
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

TEST_P(QtTranslations, PutTheEditMenusIntoFrenchForAFrenchUser) {
    EXPECT_EQ(translations::installQtTranslations(GetParam().locale), GetParam().installed);
    QLineEdit edit(u"12"_s);
    EXPECT_EQ(menuOf(edit).join(u" | "_s).toStdString(),
              GetParam().menu.join(u" | "_s).toStdString());
}

// On Windows the translations come from the program's folder, merged by windeployqt into one file.
TEST(QtTranslationsBesideTheProgram, AreFoundInTheFirstFolderThatHoldsThem) {
    const QTemporaryDir empty, program;
    const QString qtbase = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_fr.qm"_s;
    // The copy is given the name of the merged file, qt_fr.qm, instead of qtbase_fr.qm.
    ASSERT_TRUE(QFile::copy(qtbase, program.filePath(u"qt_fr.qm"_s)));
    const QLocale french(QLocale::French, QLocale::France);
    // Qt's own folder does hold French, as the copy has just shown, so false proves that only the
    // folders passed in are searched.
    EXPECT_FALSE(translations::installQtTranslations(french, {empty.path()}));
    EXPECT_TRUE(translations::installQtTranslations(french, {empty.path(), program.path()}));
    QLineEdit edit(u"12"_s);
    EXPECT_EQ(menuOf(edit).join(u" | "_s).toStdString(), French.join(u" | "_s).toStdString());
    // This test has no fixture to clean up after it.
    qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
}

// Swiss French gets the same texts as the French of France. German installs nothing and keeps the
// English menu. The names become part of the test names, so they contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Languages, QtTranslations,
    ::testing::Values(
        Language{"French", QLocale(QLocale::French, QLocale::France), true, French},
        Language{"SwissFrench", QLocale(QLocale::French, QLocale::Switzerland), true, French},
        Language{"English", QLocale(QLocale::English, QLocale::UnitedStates), false, English},
        Language{"German", QLocale(QLocale::German, QLocale::Germany), false, English}),
    [](const auto& info) { return std::string(info.param.name); });
