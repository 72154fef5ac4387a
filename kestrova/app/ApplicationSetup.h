#pragma once

namespace kestrova::app {

// What the program sets on the application before its window opens: Qt's own texts in French, as
// every other text of the program, whatever the user's language. Qt appends no application name to
// the captions: the window and the dialogs read exactly as they are set ("Ouvrir", not "Ouvrir —
// Mirovel Backup/Restore"). The pipelines' large buffers go back to the system once freed, so
// that the window's peak is that of its largest work, not of all its works together.
void setUpApplication();

} // namespace kestrova::app
