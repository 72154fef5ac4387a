/*
 * Checks the wheel's arithmetic through its public methods, without comparing painted output: the
 * blending of two colours, the points on the rim, and the square gradient image kept under
 * gmAngle. The parts meet in the gradient, whose slices run clockwise from the start angle and
 * take their colours from MixColor. Entering gmAngle builds the image, a size change or loaded()
 * builds it again, and leaving the mode drops it. rebuildCount() tells such a rebuild from a plain
 * repaint.
 */
#include "kestrova/controls/ProgressWheel.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace kestrova::controls;

namespace {

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

} // namespace

TEST(ProgressWheelMixColor, BlendsEachChannelRoundingHalvesToEven) {
    TProgressWheel wheel;
    struct Case {
        TColor c1, c2;
        int lo, hi, v;
        TColor expected;
    };
    // Each channel is blended by itself with t = (v - lo) ÷ (hi - lo). At 25 of 100, red is 255 -
    // 63.75 = 191.25 and green 255 - 31.75 = 223.25, giving 191 and 223. The full int range is
    // 2^32 - 1 wide, more than an int can hold, so the differences need a wider type.
    const Case cases[] = {
        {clYellow, clGreen, 0, 100, 50, rgbColor(128, 192, 0)}, // 127.5 and 191.5 go up to even
        {rgbColor(253, 0, 0), 0, 0, 2, 1, rgbColor(126, 0, 0)}, // 126.5 goes down to even
        {rgbColor(1, 3, 5), 0, 0, 2, 1, rgbColor(0, 2, 2)},     // 0.5, 1.5, 2.5
        {clYellow, clGreen, 0, 100, 0, clYellow},
        {clYellow, clGreen, 0, 100, 100, clGreen},
        {clYellow, clGreen, 0, 100, 25, rgbColor(191, 223, 0)},
        {clMaroon, clRed, 7, 7, 7, clMaroon},                     // an empty range is t = 0
        {0, clWhite, intMin, intMax, 0, rgbColor(128, 128, 128)}, // no overflow across 32 bits
        {0, clWhite, intMin, intMax, intMax, clWhite},
        {clYellow, clGreen, 0, 100, 150, clGreen}, // outside the range: the nearer end
        {clYellow, clGreen, 0, 100, -5, clYellow},
        {0x7F0000FF, 0x7F00FF00, 0, 2, 1, rgbColor(128, 128, 0)}, // the high byte is not a channel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wheel.MixColor(c.c1, c.c2, c.lo, c.hi, c.v), c.expected)
            << std::hex << c.c1 << " to " << c.c2 << std::dec << " at " << c.v << " in " << c.lo
            << ".." << c.hi;
    }
}

TEST(ProgressWheelMixColor, ResolvesSystemColoursThroughTheWidgetsPalette) {
    TProgressWheel wheel;
    // Setting the two roles here keeps the result independent of the desktop's theme.
    QPalette palette = wheel.palette();
    palette.setColor(QPalette::Button, QColor(100, 50, 0));
    palette.setColor(QPalette::Base, QColor(200, 150, 255));
    wheel.setPalette(palette);
    // clBtnFace reads Button and clWindow reads Base. Halfway between them lie 150, 100 and 127.5,
    // and the last goes to the even 128.
    EXPECT_EQ(wheel.MixColor(clBtnFace, clWindow, 0, 2, 1), rgbColor(150, 100, 128));
}

TEST(ProgressWheelRimPoint, RunsClockwiseFromTheStartAngle) {
    struct Case {
        int startAngle;
        double fraction;
        QPoint expected;
    };
    // Angle 0 is the top and a fraction of 1 is a full turn. One eighth gives x = 85.36 and y =
    // 14.64, so the 15 shows rounding, not cutting off. At 359 degrees x is 50 - 0.87 = 49.13.
    const Case cases[] = {
        {0, 0.0, {50, 0}},   {0, 0.25, {100, 50}}, {0, 0.5, {50, 100}},   {0, 0.75, {0, 50}},
        {0, 1.0, {50, 0}},   {90, 0.0, {100, 50}}, {90, 0.25, {50, 100}}, {180, 0.0, {50, 100}},
        {359, 0.0, {49, 0}}, {0, 0.125, {85, 15}}, // 50 ± 35.355...
    };
    for (const Case& c : cases) {
        TProgressWheel wheel;
        wheel.setStartAngle(c.startAngle);
        EXPECT_EQ(wheel.RimPoint(QRect(0, 0, 100, 100), c.fraction), c.expected)
            << "StartAngle " << c.startAngle << ", F " << c.fraction;
    }
}

TEST(ProgressWheelRimPoint, GivesTheSamePointForAnEmptyAndAFullWheel) {
    // Were the angle not reduced to one turn, cos and sin of a + 360 would round some of these
    // the other way (15 wide at StartAngle 0, for one) and a full wheel would lose its sector.
    TProgressWheel wheel;
    // Counts the mismatches over 360 angles and 200 sides, 72,000 pairs, so that a failure prints
    // one number and not thousands of lines.
    int differing = 0;
    for (int angle = 0; angle < 360; ++angle) {
        wheel.setStartAngle(angle);
        for (int side = 3; side <= 600; side += 3) {
            const QRect d3(side, 0, side, side);
            differing += wheel.RimPoint(d3, 0.0) != wheel.RimPoint(d3, 1.0);
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(ProgressWheelRimPoint, FollowsAnEllipseInARectangle) {
    TProgressWheel wheel;
    // The ellipse has its centre at (110, 70) and radii of 100 and 50. Its right edge is left plus
    // width, one more than QRect::right() would give.
    const QRect d(10, 20, 200, 100); // right 210, bottom 120
    EXPECT_EQ(wheel.RimPoint(d, 0.0), QPoint(110, 20));
    EXPECT_EQ(wheel.RimPoint(d, 0.25), QPoint(210, 70));
    EXPECT_EQ(wheel.RimPoint(d, 0.75), QPoint(10, 70));
}

TEST(ProgressWheelGradient, ExistsOnlyUnderTheAngleMode) {
    TProgressWheel wheel;
    wheel.resize(90, 30);
    wheel.show();
    // Neither of these modes may build an image, not even when loaded() asks for a rebuild.
    for (TGradientMode mode : {TGradientMode::gmPosition, TGradientMode::gmNone}) {
        wheel.setGradientMode(mode);
        EXPECT_EQ(wheel.gradient(), nullptr);
        wheel.loaded();
        EXPECT_EQ(wheel.gradient(), nullptr);
    }
    wheel.setGradientMode(TGradientMode::gmAngle);
    // A fatal check, since the next line dereferences the pointer.
    ASSERT_NE(wheel.gradient(), nullptr);
    EXPECT_EQ(wheel.gradient()->size(), QSize(90, 90)); // square, three times the smaller side
    wheel.setGradientMode(TGradientMode::gmPosition);
    EXPECT_EQ(wheel.gradient(), nullptr);
}

TEST(ProgressWheelGradient, IsRebuiltOnEverySizeChangeAndOnLoaded) {
    TProgressWheel wheel;
    wheel.resize(50, 50);
    // Qt holds back the resize event of a hidden widget, so without show() the resize below would
    // not rebuild the gradient at that point.
    wheel.show();
    wheel.setGradientMode(TGradientMode::gmAngle);
    // Later counts are taken relative to this one, so it does not matter how many builds the
    // set-up needed.
    const int rebuilt = wheel.rebuildCount();

    // The smaller side counts: 3 × 40 = 120.
    wheel.resize(40, 70);
    ASSERT_NE(wheel.gradient(), nullptr);
    EXPECT_EQ(wheel.gradient()->size(), QSize(120, 120));
    EXPECT_EQ(wheel.rebuildCount(), rebuilt + 1);

    wheel.loaded();
    // loaded() rebuilds even though the size has not changed.
    EXPECT_EQ(wheel.rebuildCount(), rebuilt + 2);
    EXPECT_EQ(wheel.gradient()->size(), QSize(120, 120));

    wheel.setPosition(50); // repaint only
    EXPECT_EQ(wheel.rebuildCount(), rebuilt + 2);
}

TEST(ProgressWheelGradient, HoldsOneHundredSlicesClockwiseFromTheStartAngle) {
    TProgressWheel wheel;
    wheel.resize(100, 100);
    wheel.setColorDoneMin(clYellow);
    wheel.setColorDoneMax(clGreen);
    for (int startAngle : {0, 90, 237}) {
        SCOPED_TRACE(startAngle);
        wheel.setStartAngle(startAngle);
        wheel.setGradientMode(TGradientMode::gmAngle);
        const QImage& g = *wheel.gradient();
        if (g.size() != QSize(300, 300)) {
            // ASSERT would leave the whole test; this reports the wrong size, skips sampling
            // points that may lie outside the image and goes on with the next angle.
            ADD_FAILURE() << "a gradient of " << g.width() << " × " << g.height();
            continue;
        }
        // Sampled at two thirds of the radius in the middle of a few slices.
        for (int slice : {0, 10, 37, 50, 99}) {
            // A slice spans 3.6 degrees, and the half aims at its middle. The 90 is taken off
            // because cos and sin start at the right, not the top; with y growing downwards they
            // already run clockwise. Start angle 90 and slice 10 give 127.8, then 37.8 degrees,
            // which is pixel (229, 211). There a slice is about 6 pixels wide, so cutting to int
            // stays inside it.
            const double degrees = startAngle + (slice + 0.5) * 3.6;
            const double r = (degrees - 90.0) * std::numbers::pi / 180.0;
            const QRgb pixel = g.pixel(int(150 + 100 * std::cos(r)), int(150 + 100 * std::sin(r)));
            // Slice n has the colour at n of 100, so the last one, 99, stops just short of green
            // at (3, 129, 0).
            EXPECT_EQ(rgbColor(qRed(pixel), qGreen(pixel), qBlue(pixel)),
                      wheel.MixColor(clYellow, clGreen, 0, 100, slice))
                << "slice " << slice;
        }
        // Drops the image, so the next round sets its start angle first and then builds a new one.
        // The reference g must not be used after this.
        wheel.setGradientMode(TGradientMode::gmNone);
    }
}

TEST(ProgressWheelGradient, SurvivesAControlTooSmallForItsSlices) {
    TProgressWheel wheel;
    wheel.setColorDoneMin(clYellow);
    wheel.setColorDoneMax(clGreen);
    wheel.setGradientMode(TGradientMode::gmAngle);
    for (int side : {0, 1, 3}) {
        wheel.resize(side, side);
        // The widget is never shown, so its resize event has not come; this call builds the
        // gradient for the new side.
        wheel.loaded();
        const QImage* gradient = wheel.gradient();
        // At side 0 the image is 0 × 0, yet the pointer must still be set.
        EXPECT_TRUE(gradient && gradient->size() == QSize(3 * side, 3 * side)) << side;
    }
    // The loop ends at side 3, so the image is 9 × 9 and (4, 4) is its middle pixel.
    ASSERT_NE(wheel.gradient(), nullptr);
    // At 3 pixels the slices are thinner than a pixel; none may paint the whole disc, so the
    // centre keeps the colour of an early slice and never the last one's.
    const QRgb centre = wheel.gradient()->pixel(4, 4);
    EXPECT_NE(rgbColor(qRed(centre), qGreen(centre), qBlue(centre)),
              wheel.MixColor(clYellow, clGreen, 0, 100, 99));
}
