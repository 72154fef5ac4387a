#pragma once

#include <QPoint>
#include <QRect>

class QPainter;

namespace kestrova::controls {

// Filled shapes as the platform canvas draws them: with the painter's pen and brush and without
// smoothing. A rectangle's right and bottom edges lie one pixel past its last column and row, so
// the shape inscribed in (0, 0, 3, 3) covers three pixels across.

void fillEllipse(QPainter& painter, const QRect& bounds);

// The sector of the ellipse inscribed in bounds that runs counter-clockwise on screen from the
// radial through first to the radial through second; two points on one radial (two equal points
// among them) give the whole ellipse.
void fillPie(QPainter& painter, const QRect& bounds, QPoint first, QPoint second);

} // namespace kestrova::controls
