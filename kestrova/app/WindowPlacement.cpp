/*
 * Centres the framed size by halving the space left over.
 */
#include "kestrova/app/WindowPlacement.h"

namespace kestrova::app {

QPoint centredFramePosition(QSize clientSize, QMargins frame, QRect area) {
    const QSize framed = clientSize.grownBy(frame);
    // A width of 1000 with 516 framed leaves 242 on the left.
    return {area.left() + (area.width() - framed.width()) / 2,
            area.top() + (area.height() - framed.height()) / 2};
}

} // namespace kestrova::app
