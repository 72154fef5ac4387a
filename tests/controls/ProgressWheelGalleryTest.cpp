// Renders the wheel in the states the program shows and in a few other settings, and writes the
// pictures as PNG files under the build folder for a person to look at.
#include "kestrova/controls/ProgressWheel.h"

#include "WheelPixels.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::controls;
using namespace kestrova::testing;

namespace {

// The build must define the macro as a UTF-8 string literal.
const QString galleryFolder = QString::fromUtf8(KESTROVA_WHEEL_GALLERY);
// Serves as the window colour of the wheels and as the background the pixel checks leave out, so
// both uses must share one value.
const QColor buttonFace(240, 240, 240);

// The program's own wheel: Tahoma 8 pt on the window's button face.
void prepareProgramWheel(TProgressWheel& wheel) {
    // Without this file Qt picks whatever font it has for Tahoma. The pictures then differ, but
    // the pixel checks hide the text and do not depend on it.
    const QString tahoma = u"/usr/share/wine/fonts/tahoma.ttf"_s;
    if (QFile::exists(tahoma)) {
        QFontDatabase::addApplicationFont(tahoma);
    }
    QFont font(u"Tahoma"_s);
    // 8 pt at 96 dots per inch is 8 × 96 ÷ 72 = 10.67, rounded to 11 pixels.
    font.setPixelSize(11);
    wheel.setFont(font);
    QPalette palette = wheel.palette();
    palette.setColor(QPalette::Window, buttonFace);
    palette.setColor(QPalette::WindowText, Qt::black);
    wheel.setPalette(palette);
    wheel.resize(137, 47);
    wheel.setColorDoneMin(clYellow);
    wheel.setColorDoneMax(clGreen);
    wheel.setInnerSize(80);
    wheel.setGradientMode(TGradientMode::gmPosition);
    wheel.loaded();
}

// Writes the picture and returns what is read back from the disk, so callers check the file
// itself. PNG loses nothing, and the conversion to RGB32 lets the result be compared with a
// rendered image. A failed save is reported but does not stop the caller.
QImage saved(const QImage& image, const QString& name) {
    QDir().mkpath(galleryFolder);
    const QString path = galleryFolder + u'/' + name + u".png"_s;
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Pixels of the wheel's square that are neither the background nor one of the given colours:
// the blends that smooth its edges.
int blendedPixels(const QImage& image, const QRect& square, std::vector<TColor> plain) {
    // The list came by value, so adding the background leaves the caller's colours alone.
    plain.push_back(rgbColor(buttonFace.red(), buttonFace.green(), buttonFace.blue()));
    int count = 0;
    // bottom() and right() are the last row and column inside the square, hence <=. For the square
    // (45, 0, 47, 47) this visits x from 45 to 91 and y from 0 to 46.
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            count += std::find(plain.begin(), plain.end(), colorAt(image, x, y)) == plain.end();
        }
    }
    return count;
}

} // namespace

TEST(ProgressWheelGallery, TheProgramsWheelIsSmoothAndCentred) {
    struct Shot {
        QString name;
        int position;
        TColor done; // both done colours, or 0 for the design's yellow to green
    };
    const Shot shots[] = {
        {u"program-0"_s, 0, 0},   {u"program-16"_s, 16, 0}, {u"program-44-red"_s, 44, clRed},
        {u"program-50"_s, 50, 0}, {u"program-75"_s, 75, 0}, {u"program-100"_s, 100, 0},
    };
    const QRect square(45, 0, 47, 47); // s = 47, moved by ((137 - 47) ÷ 2, 0)
    std::vector<QImage> images;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name.toStdString());
        TProgressWheel wheel;
        prepareProgramWheel(wheel);
        // 0 is also the value of black, so a shot cannot ask for black as its done colour.
        if (shot.done != 0) {
            wheel.setColorDoneMin(shot.done);
            wheel.setColorDoneMax(shot.done);
        }
        wheel.setPosition(shot.position);
        const QImage image = saved(renderWheel(wheel), shot.name);
        EXPECT_EQ(image.size(), QSize(137, 47));
        images.push_back(image);

        // The saved picture keeps its text; the checks need a second rendering without it, since
        // smoothed letters would count as blended pixels.
        wheel.setShowText(false);
        const QImage wheelOnly = renderWheel(wheel);
        const TColor background = rgbColor(buttonFace.red(), buttonFace.green(), buttonFace.blue());
        // The box around all pixels that differ from the background must equal the square exactly,
        // which shows that the wheel fills it, is centred and paints nothing outside.
        EXPECT_EQ(boundsOf(wheelOnly, [&](TColor c) { return c != background; }), square);
        // The flat colour of the done part. At position 50 yellow to green gives (128, 192, 0);
        // with both ends red it is red at any position.
        const TColor done =
            wheel.MixColor(wheel.colorDoneMin(), wheel.colorDoneMax(), 0, 100, shot.position);
        // Smooth: both rims are made of blended pixels, about 2 × π × (23.5 + 19) of them.
        EXPECT_GT(blendedPixels(wheelOnly, square, {clSilver, clWhite, done}), 200);
    }

    // One enlarged sheet of them all, easier to look at.
    QImage sheet(4 * 137, 4 * 47 * int(images.size()), QImage::Format_RGB32);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Each picture fills a strip 548 wide and 188 high, and six strips make up the 1128 rows.
        // Together they cover the whole sheet, which matters because a new QImage starts with
        // undefined pixels.
        painter.drawImage(QRect(0, int(i) * 4 * 47, 4 * 137, 4 * 47), images[i]);
    }
    // The painter must let go of the sheet before it is saved.
    painter.end();
    EXPECT_EQ(saved(sheet, u"program-sheet"_s).size(), sheet.size());
}

// The looks are left to the person viewing the pictures; the code checks just that each file reads
// back equal to its rendering.
TEST(ProgressWheelGallery, OtherSettings) {
    struct Shot {
        QString name;
        QSize size;
        std::function<void(TProgressWheel&)> set;
    };
    const Shot shots[] = {
        {u"defaults-60"_s,
         {100, 100},
         [](auto& w) {
             w.setPosition(60);
         }},
        {u"angle-100"_s,
         {150, 150},
         [](auto& w) {
             w.setColorDoneMin(clYellow);
             w.setColorDoneMax(clRed);
             w.setGradientMode(TGradientMode::gmAngle);
             w.setPosition(100);
         }},
        {u"angle-70-start-90"_s,
         {150, 150},
         [](auto& w) {
             w.setColorDoneMin(clYellow);
             w.setColorDoneMax(clGreen);
             w.setGradientMode(TGradientMode::gmAngle);
             // The start moves to the right-hand side. 70 of 100 is 252 degrees, so the done part
             // ends at 90 + 252 = 342, a little short of the top.
             w.setStartAngle(90);
             w.setPosition(70);
         }},
        {u"pie-inner-0-30"_s,
         {120, 120},
         [](auto& w) {
             w.setInnerSize(0);
             w.setPosition(30);
         }},
        {u"left-or-top-35"_s,
         {160, 60},
         [](auto& w) {
             // A wheel of side 60 leaves 100 pixels of the width over, so the alignment shows. A
             // square control would leave it nothing to move.
             w.setProgressAlign(TProgressAlign::paLeftOrTop);
             w.setPosition(35);
         }},
        {u"right-or-bottom-35"_s,
         {160, 60},
         [](auto& w) {
             w.setProgressAlign(TProgressAlign::paRightOrBottom);
             w.setPosition(35);
         }},
        {u"angle-wide-center-85"_s,
         {200, 80},
         [](auto& w) {
             w.setColorDoneMin(clYellow);
             w.setColorDoneMax(clGreen);
             w.setGradientMode(TGradientMode::gmAngle);
             // No alignment is set, so the default centres the wheel: (200 - 80) ÷ 2 = 60 pixels
             // stay free on either side.
             w.setPosition(85);
         }},
    };
    for (const Shot& shot : shots) {
        TProgressWheel wheel;
        QPalette palette = wheel.palette();
        palette.setColor(QPalette::Window, buttonFace);
        wheel.setPalette(palette);
        // Sized before the settings run, because a hidden widget does not get its resize event at
        // once and gmAngle builds its gradient from the size it finds.
        wheel.resize(shot.size);
        shot.set(wheel);
        const QImage image = renderWheel(wheel);
        EXPECT_EQ(saved(image, shot.name), image) << shot.name.toStdString();
    }
}
