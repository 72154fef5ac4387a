/*
 * Checks the wheel's text in two ways: by the string handed to the OnText handler and by the red
 * pixels in a rendered image. offeredTexts records the strings of one paint, which tests the
 * percentage without reading pixels. prepareTextWheel turns everything but the text white, after
 * which inkOf gives the text's bounding box, or a null rectangle if none was drawn.
 */
#include "kestrova/controls/ProgressWheel.h"

#include "WheelPixels.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::controls;
using namespace kestrova::testing;

namespace {

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// The texts that the control offered its OnText handler while it painted once.
std::vector<QString> offeredTexts(TProgressWheel& wheel) {
    std::vector<QString> texts;
    wheel.setOnText([&](TProgressWheel* sender, QString& text) {
        EXPECT_EQ(sender, &wheel);
        texts.push_back(text);
    });
    renderWheel(wheel);
    // The handler refers to the local vector, so it must be removed before returning, or a later
    // paint would write to a dead object. A handler set by the caller is lost as well.
    wheel.setOnText({});
    return texts;
}

// Red text on white: every pixel the text touches is coloured.
void prepareTextWheel(TProgressWheel& wheel, QSize size) {
    QPalette palette = wheel.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::red);
    wheel.setPalette(palette);
    for (auto set : {&TProgressWheel::setColorDoneMin, &TProgressWheel::setColorDoneMax,
                     &TProgressWheel::setColorRemain, &TProgressWheel::setColorInner}) {
        (wheel.*set)(clWhite);
    }
    wheel.resize(size);
}

QRect inkOf(const QImage& image) {
    return boundsOf(image, [](TColor color) { return !isGrey(color); });
}

} // namespace

TEST(ProgressWheelText, IsThePercentageAndNeverFails) {
    struct Case {
        const char* name;
        std::function<void(TProgressWheel&)> state;
        QString text;
    };
    const Case cases[] = {
        {"default", [](auto&) {}, u"0%"_s},
        {"45", [](auto& w) { w.setPosition(45); }, u"45%"_s},
        {"Max", [](auto& w) { w.setPosition(100); }, u"100%"_s},
        {"truncated",
         [](auto& w) {
             // 2 × 100 ÷ 3 is 66.67, cut to 66.
             w.setMax(3);
             w.setPosition(2);
         },
         u"66%"_s},
        {"negative range",
         [](auto& w) {
             // Min goes first: with Min still 0, setMax(-100) would be limited to 1. The text is
             // then 50 × 100 ÷ 200 = 25.
             w.setMin(-300);
             w.setMax(-100);
             w.setPosition(-250);
         },
         u"25%"_s},
        {"wide range, exact in 64 bits",
         [](auto& w) {
             w.setMax(intMax);
             // 21474837 × 100 = 2147483700 is just above the largest int, and just enough for 1%.
             w.setPosition(21474837);
         },
         u"1%"_s},
        {"widest range",
         [](auto& w) {
             w.setMax(intMax);
             // Position stays 0, the middle of a span of 4294967295, which does not fit in an int.
             w.setMin(intMin);
         },
         u"50%"_s},
        {"widest range full",
         [](auto& w) {
             w.setMax(intMax);
             w.setMin(intMin);
             w.setPosition(intMax);
         },
         u"100%"_s},
        {"Min above Max after the Min rule", [](auto& w) { w.setMin(100); }, u"0%"_s},
        {"Position then below Min",
         [](auto& w) {
             w.setMin(100);
             // Position becomes 100, equal to Max and far below Min. The plain quotient would be
             // 100%, so a Position below Min has to be handled first.
             w.setPosition(5);
         },
         u"0%"_s},
        {"Max - Min = 0",
         [](auto& w) {
             w.setMax(2147483646);
             // Min reaches Max and is set to 2147483646, which is Max itself, so the quotient
             // would divide by zero.
             w.setMin(2147483646);
         },
         u"0%"_s},
        {"Position left above Max",
         [](auto& w) {
             w.setMin(100);
             // Position is still 2147483646 with a range of 50 to 100, so the percentage has to be
             // capped.
             w.setMin(50);
         },
         u"100%"_s},
    };
    for (const Case& c : cases) {
        TProgressWheel wheel;
        wheel.resize(137, 47);
        c.state(wheel);
        // Comparing with a list of one also checks that a single paint calls the handler once.
        EXPECT_EQ(offeredTexts(wheel), std::vector<QString>{c.text}) << c.name;
    }
}

TEST(ProgressWheelText, ShowTextOffDrawsNoTextAndCallsNoHandler) {
    TProgressWheel wheel;
    prepareTextWheel(wheel, {137, 47});
    wheel.setShowText(false);
    EXPECT_TRUE(offeredTexts(wheel).empty());
    EXPECT_TRUE(inkOf(renderWheel(wheel)).isNull());
}

TEST(ProgressWheelText, DrawsWhatTheHandlerLeaves) {
    TProgressWheel wheel;
    prepareTextWheel(wheel, {137, 47});
    wheel.setPosition(45);
    const QRect percent = inkOf(renderWheel(wheel));
    // A null rectangle has width 0, which would make the width comparison below pass too easily.
    ASSERT_FALSE(percent.isNull());

    wheel.setOnText([](TProgressWheel*, QString& text) { text = u"45% et plus"_s; });
    const QRect longer = inkOf(renderWheel(wheel));
    EXPECT_GT(longer.width(), percent.width());

    wheel.setOnText([](TProgressWheel*, QString& text) { text.clear(); });
    EXPECT_TRUE(inkOf(renderWheel(wheel)).isNull());

    // "&" is drawn, not taken as a mnemonic prefix.
    wheel.setOnText([](TProgressWheel*, QString& text) { text = u"&"_s; });
    EXPECT_FALSE(inkOf(renderWheel(wheel)).isNull());
}

TEST(ProgressWheelText, IsCentredAndMovedUpByInnerSizeTimesHeightOver6000) {
    struct Case {
        QSize size;
        int innerSize;
        int up;
    };
    const Case cases[] = {
        {{137, 47}, 80, 0}, // the program's wheel: 80 × 47 ÷ 6000 = 0
        {{60, 300}, 99, 4},
        {{60, 300}, 20, 1},
        {{300, 200}, 90, 3},
    };
    for (const Case& c : cases) {
        TProgressWheel wheel;
        prepareTextWheel(wheel, c.size);
        wheel.setPosition(50);
        // InnerSize 0 gives a shift of 0 and so the reference position.
        wheel.setInnerSize(0);
        const QRect unmoved = inkOf(renderWheel(wheel));
        // Reports the case and goes on with the next one, where an ASSERT would end the whole
        // test.
        if (unmoved.isNull()) {
            ADD_FAILURE() << "no text at " << c.size.width() << " × " << c.size.height();
            continue;
        }
        // Centred across the control (the glyphs themselves may sit a pixel off their box).
        EXPECT_NEAR(QRectF(unmoved).center().x(), c.size.width() / 2.0, 1.5) << c.size.width();
        EXPECT_NEAR(QRectF(unmoved).center().y(), c.size.height() / 2.0, 3.0) << c.size.height();

        wheel.setInnerSize(c.innerSize);
        // The shift is cut to whole pixels: 99 × 300 ÷ 6000 = 4.95 moves the text up by 4.
        EXPECT_EQ(inkOf(renderWheel(wheel)), unmoved.translated(0, -c.up))
            << c.size.width() << " × " << c.size.height() << ", InnerSize " << c.innerSize;
    }
}
