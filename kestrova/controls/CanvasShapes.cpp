/*
 * Draws filled ellipses and pie sectors with the painter's current pen and brush, turning a pie's
 * two radial points into a start angle and a counter-clockwise sweep.
 */
#include "kestrova/controls/CanvasShapes.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace kestrova::controls {

namespace {

// Degrees counter-clockwise from three o'clock, as seen on the screen.
double screenAngle(QPointF centre, QPoint point) {
    return std::atan2(centre.y() - point.y(), point.x() - centre.x()) * 180.0 / std::numbers::pi;
}

} // namespace

void fillEllipse(QPainter& painter, const QRect& bounds) {
    painter.drawEllipse(QRectF(bounds));
}

void fillPie(QPainter& painter, const QRect& bounds, QPoint first, QPoint second) {
    const QRectF box(bounds);
    const double start = screenAngle(box.center(), first);
    double sweep = screenAngle(box.center(), second) - start;
    if (first == second || sweep == 0.0) {
        fillEllipse(painter, bounds);
        return;
    }
    // Angles from atan2 jump at nine o'clock, so a sector crossing it gets a negative sweep: 170
    // to -170 gives -340, which becomes 20.
    if (sweep < 0.0) {
        sweep += 360.0;
    }
    QPainterPath sector(box.center());
    sector.arcTo(box, start, sweep);
    sector.closeSubpath();
    painter.drawPath(sector);
}

} // namespace kestrova::controls
