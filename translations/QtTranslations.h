#pragma once

#include <QStringList>

namespace translations {

// Where Qt's translations are looked for, in order: Qt's translations folder, then the program's
// "translations" folder and the program's folder, where windeployqt puts them on Windows.
QStringList translationFolders();

// Puts Qt's own texts (file dialogs, standard buttons, edit menus) into French whatever the user's
// language, like the programs' own texts, from Qt's translation "qtbase_fr.qm" (or "qt_fr.qm", into
// which windeployqt merges Qt's catalogues) in the first of the folders that holds one. The user's
// locale is left alone: dates, times and numbers keep following it. The translator belongs to the
// application; false when none was installed.
bool installQtTranslations(const QStringList& folders = translationFolders());

} // namespace translations
