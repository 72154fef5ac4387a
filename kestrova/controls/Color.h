#pragma once

#include <QColor>
#include <QtGlobal>

class QPalette;

namespace kestrova::controls {

// The platform's 32-bit colour: red in the low byte, then green, then blue; negative values name
// system colours (the system colour's index in the low byte).
using TColor = qint32;

inline constexpr TColor clMaroon = 0x000080, clRed = 0x0000FF, clGreen = 0x008000,
                        clYellow = 0x00FFFF, clSilver = 0xC0C0C0, clWhite = 0xFFFFFF;

// System colours, by the index that the platform gives them.
inline constexpr TColor clSystemColor = qint32(0xFF000000u);
inline constexpr TColor clWindow = clSystemColor | 5, clWindowText = clSystemColor | 8,
                        clHighlight = clSystemColor | 13, clBtnFace = clSystemColor | 15;

// Named apart from the platform's macros, so that this header can meet them.
inline constexpr int redOf(TColor color) {
    return color & 0xFF;
}
inline constexpr int greenOf(TColor color) {
    return (color >> 8) & 0xFF;
}
inline constexpr int blueOf(TColor color) {
    return (color >> 16) & 0xFF;
}
inline constexpr TColor rgbColor(int red, int green, int blue) {
    return red + green * 256 + blue * 65536;
}

// A plain colour is its own value; a system colour becomes the colour that the palette gives the
// matching role, so a control follows the palette of its window.
TColor ColorToRGB(TColor color, const QPalette& palette);

inline QColor toQColor(TColor plain) {
    return QColor(redOf(plain), greenOf(plain), blueOf(plain));
}

} // namespace kestrova::controls
