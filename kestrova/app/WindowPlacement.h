#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kestrova::app {

// Where the top-left corner of a window's frame goes so that the framed window, not only its
// client area, is centred in the area (a screen's work area).
QPoint centredFramePosition(QSize clientSize, QMargins frame, QRect area);

} // namespace kestrova::app
