#pragma once

#include <QLocale>

namespace translations {

// The language the user reads the system in: the first of the system's interface languages.
QLocale userLanguage();

// Puts Qt's own texts (file dialogs, standard buttons, edit menus) into French when the language
// is French, from Qt's translation "qtbase_fr.qm": in Qt's translations folder, else in the
// program's folder or its "translations" folder, where windeployqt puts it on Windows. The
// programs' own texts are French in every language. The translator belongs to the application;
// false when none was installed.
bool installQtTranslations(const QLocale& language);

} // namespace translations
