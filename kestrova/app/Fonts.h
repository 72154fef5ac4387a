#pragma once

#include <QFont>

namespace kestrova::app::fonts {

// Makes Tahoma available where the system does not list it; once per program.
void loadTahoma();

// Tahoma 8 pt at 96 dpi, 11 pixels high: the font of the window and of every control.
QFont regular();
// Tahoma 12 pt at 96 dpi, 16 pixels high: the title strips.
QFont title();
// The same font, drawn with anti-aliasing.
QFont antialiased(QFont font);

} // namespace kestrova::app::fonts
