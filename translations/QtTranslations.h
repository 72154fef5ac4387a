#pragma once

#include <QLocale>
#include <QStringList>

namespace translations {

// The language the user reads the system in: the first of the system's interface languages.
QLocale userLanguage();

// Where Qt's translations are looked for, in order: Qt's translations folder, then the program's
// "translations" folder and the program's folder, where windeployqt puts them on Windows.
QStringList translationFolders();

// Puts Qt's own texts (file dialogs, standard buttons, edit menus) into French when the language
// is French, from Qt's translation "qtbase_fr.qm" (or "qt_fr.qm", into which windeployqt merges
// Qt's catalogues) in the first of the folders that holds one. The programs' own texts are French
// in every language. The translator belongs to the application; false when none was installed.
bool installQtTranslations(const QLocale& language,
                           const QStringList& folders = translationFolders());

} // namespace translations
