#include "kestrova/controls/Color.h"

#include <QPalette>

#include <gtest/gtest.h>

using namespace kestrova::controls;

TEST(Color, NamedColoursHoldRedInTheLowByte) {
    struct Case {
        TColor color;
        int red, green, blue;
    };
    const Case cases[] = {
        {clMaroon, 128, 0, 0},   {clRed, 255, 0, 0},        {clGreen, 0, 128, 0},
        {clYellow, 255, 255, 0}, {clSilver, 192, 192, 192}, {clWhite, 255, 255, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redOf(c.color), c.red) << c.color;
        EXPECT_EQ(greenOf(c.color), c.green) << c.color;
        EXPECT_EQ(blueOf(c.color), c.blue) << c.color;
        EXPECT_EQ(rgbColor(c.red, c.green, c.blue), c.color);
    }
    EXPECT_EQ(clRed, 255);
    EXPECT_EQ(clYellow, 65535);
    EXPECT_EQ(clGreen, 32768);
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
