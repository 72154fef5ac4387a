#pragma once

#include <QString>

namespace kestrova::app {

// The program's title: the window's caption and the caption of its message boxes.
QString applicationTitle();

} // namespace kestrova::app
