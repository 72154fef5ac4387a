#pragma once

#include "kestrova/controls/ProgressWheel.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <functional>

namespace kestrova::testing {

// The control painted through its own paint event, one image pixel per control pixel.
QImage renderWheel(QWidget& widget);

controls::TColor colorAt(const QImage& image, int x, int y);

// The smallest rectangle holding every pixel that matches.
QRect boundsOf(const QImage& image, const std::function<bool(controls::TColor)>& matches);

// Distance from centre to the middle of pixel (x, y).
double radiusAt(QPointF centre, int x, int y);

// The pixel under the point at radius and angle, in degrees clockwise from twelve o'clock.
QPoint pixelAt(QPointF centre, double radius, double clockwiseDegrees);

// A wheel for pixel tests: square, on a black background, without text, so that the background,
// ColorRemain (silver) and ColorInner (white) and their blends are all grey.
struct RingWheel {
    static constexpr int side = 120;
    static constexpr QPointF centre{60.0, 60.0};
    static constexpr double outer = 60.0; // InnerSize 50 makes the ring from 30 to 60
    static constexpr double inner = 30.0;
};
void prepareRingWheel(controls::TProgressWheel& wheel);

inline bool isGrey(controls::TColor color) {
    return controls::redOf(color) == controls::greenOf(color) &&
           controls::greenOf(color) == controls::blueOf(color);
}

} // namespace kestrova::testing
