#include "kestrova/controls/Color.h"

#include "WheelPixels.h"

#include <QColor>
#include <QPalette>

#include <gtest/gtest.h>

using namespace kestrova::controls;

namespace {

// The named colours and their red, green and blue as the colour tables of the toolkits give them.
struct NamedColour {
    const char* name;
    TColor color;
    int red, green, blue;
};
const NamedColour NamedColours[] = {
    {"clMaroon", clMaroon, 128, 0, 0},     {"clRed", clRed, 255, 0, 0},
    {"clGreen", clGreen, 0, 128, 0},       {"clYellow", clYellow, 255, 255, 0},
    {"clSilver", clSilver, 192, 192, 192}, {"clWhite", clWhite, 255, 255, 255},
};

} // namespace

TEST(Color, NamedColoursHoldRedInTheLowByte) {
    for (const NamedColour& c : NamedColours) {
        EXPECT_EQ(redOf(c.color), c.red) << c.name;
        EXPECT_EQ(greenOf(c.color), c.green) << c.name;
        EXPECT_EQ(blueOf(c.color), c.blue) << c.name;
        EXPECT_EQ(rgbColor(c.red, c.green, c.blue), c.color) << c.name;
    }
}

// What the screen shows: a wheel painted in each named colour, a pixel of it read back through
// Qt's own image format, which knows nothing of the low-byte layout.
TEST(Color, NamedColoursPaintAsTheirRedGreenAndBlue) {
    for (const NamedColour& c : NamedColours) {
        TProgressWheel wheel;
        wheel.resize(30, 30);
        wheel.setShowText(false);
        wheel.setInnerSize(0);
        wheel.setColorRemain(c.color);
        EXPECT_EQ(kestrova::testing::renderWheel(wheel).pixelColor(15, 15),
                  QColor(c.red, c.green, c.blue))
            << c.name;
    }
}

TEST(Color, ColorToRGBKeepsPlainColoursAndResolvesSystemColoursThroughThePalette) {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    palette.setColor(QPalette::WindowText, QColor(4, 5, 6));
    palette.setColor(QPalette::Base, QColor(7, 8, 9));
    palette.setColor(QPalette::Button, QColor(10, 11, 12));
    palette.setColor(QPalette::Highlight, QColor(13, 14, 15));
    struct Case {
        TColor color;
        TColor expected;
    };
    const Case cases[] = {
        {clYellow, clYellow},
        {0, 0},
        {0x1FFFFFFF, 0x1FFFFFFF}, // not a system colour: passed on, only its low bytes count
        {clWindow, rgbColor(7, 8, 9)},
        {clWindowText, rgbColor(4, 5, 6)},
        {clBtnFace, rgbColor(10, 11, 12)},
        {clHighlight, rgbColor(13, 14, 15)},
        {clSystemColor | 25, 0},  // an index without a colour reads as black
        {clSystemColor | 200, 0}, // beyond the last index too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToRGB(c.color, palette), c.expected) << std::hex << c.color;
    }
}
