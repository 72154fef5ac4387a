#pragma once

#include <QLocale>

namespace kestrova::app {

// What the program sets on the application before its window opens: Qt's own texts in the user's
// language when it is French. Qt appends no application name to the captions: the window and the
// dialogs read exactly as they are set ("Ouvrir", not "Ouvrir — Mirovel Backup/Restore").
void setUpApplication(const QLocale& language);

} // namespace kestrova::app
