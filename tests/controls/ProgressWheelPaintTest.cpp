/*
 * Checks what the wheel paints by rendering it into an image and reading pixels back. Each test
 * builds a wheel, brings it into a common setup with prepareRingWheel, changes the properties
 * under test and then renders. That order matters, because the setup also writes the palette,
 * size, InnerSize and colours and would overwrite earlier changes. Colours are compared at chosen
 * points or over whole areas, and the pixels visited by forRingPixels are counted, so that a loop
 * which matched nothing cannot pass.
 */
#include "kestrova/controls/ProgressWheel.h"

#include "WheelPixels.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrova::controls;
using namespace kestrova::testing;

namespace {

const TGradientMode allModes[] = {TGradientMode::gmNone, TGradientMode::gmPosition,
                                  TGradientMode::gmAngle};

// Calls check for every pixel whose middle lies in the ring, at least margin inside its edges.
void forRingPixels(const QImage& image, double inner, double margin,
                   const std::function<void(int, int)>& check) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double r = radiusAt(RingWheel::centre, x, y);
            // Both bounds are strict. The pie test passes -1 as inner radius with a margin of 1.5,
            // which asks for r > 0.5 and so covers the disc down to its middle.
            if (r > inner + margin && r < RingWheel::outer - margin) {
                check(x, y);
            }
        }
    }
}

using State = std::function<void(TProgressWheel&)>;

// The ring wheel under a mode, after state.
QImage renderRing(TGradientMode mode, const State& state) {
    TProgressWheel wheel;
    prepareRingWheel(wheel);
    wheel.setGradientMode(mode);
    // The state runs last, so it acts on a prepared wheel with the text off, InnerSize 50 and the
    // default range 0 to 100.
    state(wheel);
    return renderWheel(wheel);
}

// Background, remaining ring and inner disc are black, silver and white, which pass as grey. A
// count of 0 therefore means that no trace of yellow or green was painted.
int countNonGrey(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += isGrey(colorAt(image, x, y)) ? 0 : 1;
        }
    }
    return count;
}

} // namespace

TEST(ProgressWheelPaint, DrawsNoSectorAtMin) {
    const State states[] = {
        [](TProgressWheel&) {},
        [](TProgressWheel& w) { w.setMin(100); }, // the Min rule: Position raised to Min
        [](TProgressWheel& w) { // a sector far thinner than a pixel is no full disc
            // 1 of 100000 is a sweep of 0.0036 degrees, about 0.004 pixel along a rim of radius
            // 60, so the sector's two end points practically coincide.
            w.setMax(100000);
            w.setPosition(1);
        },
    };
    for (TGradientMode mode : allModes) {
        for (std::size_t i = 0; i < std::size(states); ++i) {
            const QImage image = renderRing(mode, states[i]);
            EXPECT_EQ(countNonGrey(image), 0) << "mode " << int(mode) << ", state " << i;
            EXPECT_EQ(colorAt(image, 60, 60), clWhite); // the inner disc
            EXPECT_EQ(colorAt(image, 60, 15), clSilver);
        }
    }
}

TEST(ProgressWheelPaint, FillsTheWholeRingInColorDoneMaxAtMax) {
    const State states[] = {
        [](TProgressWheel& w) { w.setPosition(100); },
        [](TProgressWheel& w) { // Position left above Max by the Min rule: a full wheel
            // Reaching Max sends Min and Position to 2147483646. The next call brings Min back
            // below Max but leaves Position where it is.
            w.setMin(100);
            w.setMin(50);
        },
    };
    // gmAngle is left out because a full ring there shows the whole gradient instead of one
    // colour.
    for (TGradientMode mode : {TGradientMode::gmNone, TGradientMode::gmPosition}) {
        for (const State& state : states) {
            const QImage image = renderRing(mode, state);
            int checked = 0;
            forRingPixels(image, RingWheel::inner, 1.5, [&](int x, int y) {
                ++checked;
                EXPECT_EQ(colorAt(image, x, y), clGreen) << x << ", " << y;
            });
            EXPECT_GT(checked, 7000);
            // This looks at the whole image, so it also finds remaining colour along the edges,
            // which the margin above skips.
            EXPECT_TRUE(boundsOf(image, [](TColor c) { return c == clSilver; }).isNull());
            EXPECT_EQ(colorAt(image, 60, 60), clWhite);
        }
    }
}

TEST(ProgressWheelPaint, PaintsHalfUnderThePositionModeInTheBlendedColour) {
    TProgressWheel wheel;
    prepareRingWheel(wheel);
    wheel.setGradientMode(TGradientMode::gmPosition);
    wheel.setPosition(50);
    const QImage image = renderWheel(wheel);
    int done = 0;
    int remain = 0;
    forRingPixels(image, RingWheel::inner, 1.5, [&](int x, int y) {
        // Position 50 from StartAngle 0 fills the right half, so the split is the vertical line
        // through the centre. Pixels within 1.5 of it are skipped, since the sector's edge runs
        // there.
        const double fromSplit = x + 0.5 - RingWheel::centre.x();
        if (fromSplit > 1.5) {
            ++done;
            // Halfway from yellow (255, 255, 0) to green (0, 128, 0), red is 127.5 and green
            // 191.5, expected here as 128 and 192.
            EXPECT_EQ(colorAt(image, x, y), rgbColor(128, 192, 0)) << x << ", " << y;
        } else if (fromSplit < -1.5) {
            ++remain;
            EXPECT_EQ(colorAt(image, x, y), clSilver) << x << ", " << y;
        }
    });
    EXPECT_GT(done, 3000);
    EXPECT_EQ(done, remain); // the wheel is symmetric about its middle column
}

TEST(ProgressWheelPaint, InnerSizeZeroGivesAFullPie) {
    struct Case {
        int position;
        TColor right, left;
    };
    // gmNone paints the sector in ColorDoneMax whatever the Position, so the half wheel is plain
    // red and not a blend.
    const Case cases[] = {{100, clRed, clRed}, {50, clRed, clSilver}};
    for (const Case& c : cases) {
        TProgressWheel wheel;
        prepareRingWheel(wheel);
        wheel.setGradientMode(TGradientMode::gmNone);
        wheel.setColorDoneMax(clRed);
        wheel.setInnerSize(0);
        wheel.setPosition(c.position);
        const QImage image = renderWheel(wheel);
        int checked = 0;
        forRingPixels(image, -1.0, 1.5, [&](int x, int y) {
            const double fromSplit = x + 0.5 - RingWheel::centre.x();
            if (fromSplit > 1.5 || fromSplit < -1.5) {
                ++checked;
                EXPECT_EQ(colorAt(image, x, y), fromSplit > 0 ? c.right : c.left)
                    << c.position << ": " << x << ", " << y;
            }
        });
        EXPECT_GT(checked, 10000);
        // White is the default of ColorInner and no other colour here, so a single white pixel
        // would mean that an inner disc is still drawn.
        EXPECT_TRUE(boundsOf(image, [](TColor color) { return color == clWhite; }).isNull());
    }
}

TEST(ProgressWheelPaint, StartAngleTurnsTheSectorClockwiseFromTwelveOClock) {
    struct Case {
        int startAngle;
        double doneQuadrantMiddle; // degrees clockwise from twelve o'clock
    };
    // Position 25 sweeps 90 degrees, so the middle of the done quarter is the start angle plus 45,
    // as in 270 + 45 = 315.
    const Case cases[] = {{0, 45}, {90, 135}, {180, 225}, {270, 315}, {45, 90}};
    for (const Case& c : cases) {
        TProgressWheel wheel;
        prepareRingWheel(wheel);
        wheel.setStartAngle(c.startAngle);
        wheel.setPosition(25);
        const QImage image = renderWheel(wheel);
        for (int quarter = 0; quarter < 4; ++quarter) {
            // The angle may pass 360, as in 315 + 270 = 585; pixelAt accepts that because sine and
            // cosine repeat.
            const QPoint p = pixelAt(RingWheel::centre, 45.0, c.doneQuadrantMiddle + 90 * quarter);
            EXPECT_EQ(colorAt(image, p.x(), p.y()), quarter == 0 ? clGreen : clSilver)
                << "StartAngle " << c.startAngle << ", quarter " << quarter;
        }
        // The sector begins at the start angle: just past it done, just before it remaining.
        const QPoint after = pixelAt(RingWheel::centre, 45.0, c.startAngle + 5);
        const QPoint before = pixelAt(RingWheel::centre, 45.0, c.startAngle - 5);
        EXPECT_EQ(colorAt(image, after.x(), after.y()), clGreen) << c.startAngle;
        EXPECT_EQ(colorAt(image, before.x(), before.y()), clSilver) << c.startAngle;
    }
}

TEST(ProgressWheelPaint, ProgressAlignPlacesTheWheelInAControlThatIsNotSquare) {
    struct Case {
        QSize size;
        TProgressAlign align;
        QRect wheel;
    };
    const Case cases[] = {
        {{90, 30}, TProgressAlign::paLeftOrTop, {0, 0, 30, 30}},
        {{90, 30}, TProgressAlign::paCenter, {30, 0, 30, 30}},
        {{90, 30}, TProgressAlign::paRightOrBottom, {60, 0, 30, 30}},
        {{91, 30}, TProgressAlign::paCenter, {30, 0, 30, 30}}, // (91 - 30) ÷ 2 = 30
        {{30, 90}, TProgressAlign::paLeftOrTop, {0, 0, 30, 30}},
        {{30, 90}, TProgressAlign::paCenter, {0, 30, 30, 30}},
        {{30, 90}, TProgressAlign::paRightOrBottom, {0, 60, 30, 30}},
    };
    for (const Case& c : cases) {
        TProgressWheel wheel;
        prepareRingWheel(wheel);
        wheel.resize(c.size);
        wheel.setProgressAlign(c.align);
        const QImage image = renderWheel(wheel);
        // The background is black, colour 0, so the bounds of all other pixels are the wheel's
        // square. Its side is the control's shorter side, and the alignment moves it along the
        // longer one.
        EXPECT_EQ(boundsOf(image, [](TColor color) { return color != 0; }), c.wheel)
            << c.size.width() << " × " << c.size.height() << ", align " << int(c.align);
    }
}

TEST(ProgressWheelPaint, AngleModeTakesTheSectorFromTheGradient) {
    // In a square and in two controls that are not square, the gradient lies on the wheel.
    const QSize sizes[] = {{120, 120}, {200, 120}, {120, 200}};
    for (TProgressAlign align :
         {TProgressAlign::paCenter, TProgressAlign::paLeftOrTop, TProgressAlign::paRightOrBottom}) {
        for (QSize size : sizes) {
            TProgressWheel wheel;
            prepareRingWheel(wheel);
            // Replaces the square size from prepareRingWheel. The shorter side stays 120, so the
            // disc keeps its diameter and only its place changes.
            wheel.resize(size);
            wheel.setProgressAlign(align);
            wheel.setGradientMode(TGradientMode::gmAngle);
            wheel.setStartAngle(30);
            wheel.setPosition(100);
            const QImage image = renderWheel(wheel);
            const QRect disc = boundsOf(image, [](TColor color) { return color != 0; });
            EXPECT_EQ(disc.size(), QSize(120, 120))
                << size.width() << " × " << size.height() << ", align " << int(align);
            // QRect::center works in whole pixels and would give 59 for a disc covering 0 to 119;
            // QRectF gives the true middle, 60.
            const QPointF centre = QRectF(disc).center();
            for (int slice : {1, 25, 60, 98}) {
                // The full range makes 100 slices of 3.6 degrees. Slice 25 has its middle at 30 +
                // 25.5 × 3.6 = 121.8 degrees. At radius 45 a slice is about 2.8 pixels wide, so
                // the sampled point lies about 1.4 from either neighbour.
                const QPoint p = pixelAt(centre, 45.0, 30 + (slice + 0.5) * 3.6);
                EXPECT_EQ(colorAt(image, p.x(), p.y()),
                          wheel.MixColor(clYellow, clGreen, 0, 100, slice))
                    << size.width() << " × " << size.height() << ", align " << int(align)
                    << ", slice " << slice;
            }
        }
    }
}

TEST(ProgressWheelPaint, UsesThePaletteForTheBackgroundAndSystemColours) {
    TProgressWheel wheel;
    prepareRingWheel(wheel);
    QPalette palette = wheel.palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    palette.setColor(QPalette::Highlight, QColor(200, 0, 100));
    wheel.setPalette(palette);
    wheel.setColorRemain(clHighlight);
    const QImage image = renderWheel(wheel);
    // The corner lies outside the disc and shows the Window colour. Position is 0, so the second
    // point, at twelve o'clock, belongs to the remaining ring and shows the Highlight colour.
    EXPECT_EQ(colorAt(image, 0, 0), rgbColor(10, 20, 30));
    EXPECT_EQ(colorAt(image, 60, 15), rgbColor(200, 0, 100));
}
