/*
 * Renders a widget into an image, reads colours and bounds from it, and converts between pixels
 * and polar positions around a centre. The geometry works with pixel middles, half a pixel from
 * the whole coordinates.
 */
#include "WheelPixels.h"

#include <QPalette>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace kestrova::testing {

using namespace controls;

QImage renderWheel(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TColor colorAt(const QImage& image, int x, int y) {
    const QRgb pixel = image.pixel(x, y);
    return rgbColor(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

QRect boundsOf(const QImage& image, const std::function<bool(TColor)>& matches) {
    // Starts null, and uniting with a null rectangle gives the other one, so the result stays null
    // when nothing matches.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (matches(colorAt(image, x, y))) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

double radiusAt(QPointF centre, int x, int y) {
    return std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
}

QPoint pixelAt(QPointF centre, double radius, double clockwiseDegrees) {
    const double r = clockwiseDegrees * std::numbers::pi / 180.0;
    // The y axis points down, hence the minus. Centre 60, 60, radius 45 and 45 degrees give 91.8,
    // 28.2, which is pixel 91, 28.
    return QPoint(int(std::floor(centre.x() + radius * std::sin(r))),
                  int(std::floor(centre.y() - radius * std::cos(r))));
}

void prepareRingWheel(TProgressWheel& wheel) {
    QPalette palette = wheel.palette();
    palette.setColor(QPalette::Window, Qt::black);
    wheel.setPalette(palette);
    wheel.resize(RingWheel::side, RingWheel::side);
    wheel.setShowText(false);
    wheel.setInnerSize(50);
    wheel.setColorDoneMin(clYellow);
    wheel.setColorDoneMax(clGreen);
}

} // namespace kestrova::testing
