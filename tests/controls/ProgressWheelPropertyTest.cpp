#include "kestrova/controls/ProgressWheel.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace kestrova::controls;

namespace {

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// The integer and boolean properties in one comparable value.
struct Numbers {
    int min, max, position, startAngle, innerSize;
    bool showText;
    bool operator==(const Numbers&) const = default;
};

Numbers numbersOf(const TProgressWheel& wheel) {
    return {wheel.min(),        wheel.max(),       wheel.position(),
            wheel.startAngle(), wheel.innerSize(), wheel.showText()};
}

std::ostream& operator<<(std::ostream& out, const Numbers& n) {
    return out << "Min " << n.min << ", Max " << n.max << ", Position " << n.position
               << ", StartAngle " << n.startAngle << ", InnerSize " << n.innerSize << ", ShowText "
               << n.showText;
}

using Action = std::function<void(TProgressWheel&)>;

struct WriterCase {
    const char* name;
    Action before; // brings the control into the case's state
    Action write;
    Numbers expected;
    bool repaints;
    bool rebuilds;
};

// Defaults: Min 0, Max 100, Position 0, StartAngle 0, InnerSize 75, ShowText true.
const WriterCase writerCases[] = {
    {"Position within range",
     {},
     [](auto& w) { w.setPosition(45); },
     {0, 100, 45, 0, 75, true},
     true,
     false},
    {"Position above Max",
     {},
     [](auto& w) { w.setPosition(150); },
     {0, 100, 100, 0, 75, true},
     true,
     false},
    {"Position below Min is Min, the current value",
     {},
     [](auto& w) { w.setPosition(-5); },
     {0, 100, 0, 0, 75, true},
     false,
     false},
    {"Position below Min",
     [](auto& w) { w.setPosition(30); },
     [](auto& w) { w.setPosition(-5); },
     {0, 100, 0, 0, 75, true},
     true,
     false},
    {"Position equal",
     [](auto& w) { w.setPosition(30); },
     [](auto& w) { w.setPosition(30); },
     {0, 100, 30, 0, 75, true},
     false,
     false},
    {"Position after the Min rule: Min first, then Max",
     [](auto& w) { w.setMin(100); },
     [](auto& w) { w.setPosition(5); },
     {2147483646, 100, 100, 0, 75, true},
     true,
     false},

    {"InnerSize above 99",
     {},
     [](auto& w) { w.setInnerSize(100); },
     {0, 100, 0, 0, 99, true},
     true,
     false},
    {"InnerSize below 0",
     {},
     [](auto& w) { w.setInnerSize(-1); },
     {0, 100, 0, 0, 0, true},
     true,
     false},
    {"InnerSize equal",
     {},
     [](auto& w) { w.setInnerSize(75); },
     {0, 100, 0, 0, 75, true},
     false,
     false},

    {"ShowText off",
     {},
     [](auto& w) { w.setShowText(false); },
     {0, 100, 0, 0, 75, false},
     true,
     false},
    {"ShowText equal",
     {},
     [](auto& w) { w.setShowText(true); },
     {0, 100, 0, 0, 75, true},
     false,
     false},

    {"StartAngle 90",
     {},
     [](auto& w) { w.setStartAngle(90); },
     {0, 100, 0, 90, 75, true},
     true,
     true},
    {"StartAngle 360 is 359",
     {},
     [](auto& w) { w.setStartAngle(360); },
     {0, 100, 0, 359, 75, true},
     true,
     true},
    {"StartAngle 720 is 359, no wrap-around",
     {},
     [](auto& w) { w.setStartAngle(720); },
     {0, 100, 0, 359, 75, true},
     true,
     true},
    {"StartAngle -10 is 0, the current value",
     {},
     [](auto& w) { w.setStartAngle(-10); },
     {0, 100, 0, 0, 75, true},
     false,
     false},
    {"StartAngle -10 is 0",
     [](auto& w) { w.setStartAngle(200); },
     [](auto& w) { w.setStartAngle(-10); },
     {0, 100, 0, 0, 75, true},
     true,
     true},

    {"Min below Max raises Position",
     [](auto& w) { w.setPosition(20); },
     [](auto& w) { w.setMin(50); },
     {50, 100, 50, 0, 75, true},
     true,
     true},
    {"Min below Position keeps it",
     [](auto& w) { w.setPosition(70); },
     [](auto& w) { w.setMin(50); },
     {50, 100, 70, 0, 75, true},
     true,
     true},
    {"Min at Max is 2147483646",
     {},
     [](auto& w) { w.setMin(100); },
     {2147483646, 100, 2147483646, 0, 75, true},
     true,
     true},
    {"Min above Max is 2147483646, not Max - 1",
     [](auto& w) { w.setMax(intMax); },
     [](auto& w) { w.setMin(intMax); },
     {2147483646, intMax, 2147483646, 0, 75, true},
     true,
     true},
    {"Min at 2147483646 again is equal",
     [](auto& w) { w.setMin(100); },
     [](auto& w) { w.setMin(500); },
     {2147483646, 100, 2147483646, 0, 75, true},
     false,
     false},
    {"Min the smallest integer",
     {},
     [](auto& w) { w.setMin(intMin); },
     {intMin, 100, 0, 0, 75, true},
     true,
     true},
    {"Min equal", {}, [](auto& w) { w.setMin(0); }, {0, 100, 0, 0, 75, true}, false, false},
    {"Min below, leaving Position above Max after the Min rule",
     [](auto& w) { w.setMin(100); },
     [](auto& w) { w.setMin(50); },
     {50, 100, 2147483646, 0, 75, true},
     true,
     true},

    {"Max at Min is Min + 1, lowering Position",
     [](auto& w) { w.setPosition(60); },
     [](auto& w) { w.setMax(0); },
     {0, 1, 1, 0, 75, true},
     true,
     true},
    {"Max below Min is Min + 1",
     {},
     [](auto& w) { w.setMax(-7); },
     {0, 1, 0, 0, 75, true},
     true,
     true},
    {"Max below Position lowers it",
     [](auto& w) { w.setPosition(80); },
     [](auto& w) { w.setMax(50); },
     {0, 50, 50, 0, 75, true},
     true,
     true},
    {"Max above Position keeps it",
     [](auto& w) { w.setPosition(80); },
     [](auto& w) { w.setMax(200); },
     {0, 200, 80, 0, 75, true},
     true,
     true},
    {"Max after the Min rule is the largest integer",
     [](auto& w) { w.setMin(100); },
     [](auto& w) { w.setMax(5); },
     {2147483646, intMax, 2147483646, 0, 75, true},
     true,
     true},
    {"Max equal", {}, [](auto& w) { w.setMax(100); }, {0, 100, 0, 0, 75, true}, false, false},

    {"ColorDoneMin",
     {},
     [](auto& w) { w.setColorDoneMin(clYellow); },
     {0, 100, 0, 0, 75, true},
     true,
     true},
    {"ColorDoneMin equal",
     {},
     [](auto& w) { w.setColorDoneMin(clMaroon); },
     {0, 100, 0, 0, 75, true},
     false,
     false},
    {"ColorDoneMax",
     {},
     [](auto& w) { w.setColorDoneMax(clGreen); },
     {0, 100, 0, 0, 75, true},
     true,
     true},
    {"ColorDoneMax equal",
     {},
     [](auto& w) { w.setColorDoneMax(clRed); },
     {0, 100, 0, 0, 75, true},
     false,
     false},
    {"ColorRemain",
     {},
     [](auto& w) { w.setColorRemain(clWhite); },
     {0, 100, 0, 0, 75, true},
     true,
     true},
    {"ColorRemain equal",
     {},
     [](auto& w) { w.setColorRemain(clSilver); },
     {0, 100, 0, 0, 75, true},
     false,
     false},
    {"ColorInner",
     {},
     [](auto& w) { w.setColorInner(clBtnFace); },
     {0, 100, 0, 0, 75, true},
     true,
     true},
    {"ColorInner equal",
     {},
     [](auto& w) { w.setColorInner(clWhite); },
     {0, 100, 0, 0, 75, true},
     false,
     false},

    {"GradientMode",
     {},
     [](auto& w) { w.setGradientMode(TGradientMode::gmPosition); },
     {0, 100, 0, 0, 75, true},
     true,
     true},
    {"GradientMode equal",
     {},
     [](auto& w) { w.setGradientMode(TGradientMode::gmNone); },
     {0, 100, 0, 0, 75, true},
     false,
     false},
    {"ProgressAlign",
     {},
     [](auto& w) { w.setProgressAlign(TProgressAlign::paLeftOrTop); },
     {0, 100, 0, 0, 75, true},
     true,
     true},
    {"ProgressAlign equal",
     {},
     [](auto& w) { w.setProgressAlign(TProgressAlign::paCenter); },
     {0, 100, 0, 0, 75, true},
     false,
     false},

    {"OnText is only stored",
     {},
     [](auto& w) { w.setOnText([](TProgressWheel*, QString&) {}); },
     {0, 100, 0, 0, 75, true},
     false,
     false},
};

} // namespace

TEST(ProgressWheelProperties, StartWithTheirDefaults) {
    TProgressWheel wheel;
    EXPECT_EQ(numbersOf(wheel), (Numbers{0, 100, 0, 0, 75, true}));
    EXPECT_EQ(wheel.progressAlign(), TProgressAlign::paCenter);
    EXPECT_EQ(wheel.colorDoneMin(), 128);
    EXPECT_EQ(wheel.colorDoneMax(), 255);
    EXPECT_EQ(wheel.colorRemain(), clSilver);
    EXPECT_EQ(wheel.colorInner(), clWhite);
    EXPECT_EQ(wheel.gradientMode(), TGradientMode::gmNone);
    EXPECT_FALSE(wheel.onText());
    EXPECT_EQ(wheel.gradient(), nullptr);
    EXPECT_EQ(wheel.invalidateCount(), 0);
    EXPECT_EQ(wheel.rebuildCount(), 0);
    EXPECT_TRUE(wheel.testAttribute(Qt::WA_OpaquePaintEvent)); // the background is never erased
}

TEST(ProgressWheelProperties, WritersLimitStoreRebuildAndRepaintAsTheTableSays) {
    for (const WriterCase& c : writerCases) {
        SCOPED_TRACE(c.name);
        TProgressWheel wheel;
        if (c.before) {
            c.before(wheel);
        }
        const int invalidated = wheel.invalidateCount();
        const int rebuilt = wheel.rebuildCount();
        c.write(wheel);
        EXPECT_EQ(numbersOf(wheel), c.expected);
        EXPECT_EQ(wheel.invalidateCount() - invalidated, c.repaints ? 1 : 0);
        EXPECT_EQ(wheel.rebuildCount() - rebuilt, c.rebuilds ? 1 : 0);
    }
}

TEST(ProgressWheelProperties, ColourAndModeWritersStoreTheirValues) {
    TProgressWheel wheel;
    wheel.setColorDoneMin(clYellow);
    wheel.setColorDoneMax(clGreen);
    wheel.setColorRemain(clWindow);
    wheel.setColorInner(clMaroon);
    wheel.setGradientMode(TGradientMode::gmAngle);
    wheel.setProgressAlign(TProgressAlign::paRightOrBottom);
    EXPECT_EQ(wheel.colorDoneMin(), 65535);
    EXPECT_EQ(wheel.colorDoneMax(), 32768);
    EXPECT_EQ(wheel.colorRemain(), clWindow);
    EXPECT_EQ(wheel.colorInner(), clMaroon);
    EXPECT_EQ(wheel.gradientMode(), TGradientMode::gmAngle);
    EXPECT_EQ(wheel.progressAlign(), TProgressAlign::paRightOrBottom);
}

TEST(ProgressWheelProperties, OnlyAChangedValueRepaintsTheShownControl) {
    TProgressWheel wheel;
    int paints = 0;
    struct PaintCounter : QObject {
        int* paints;
        explicit PaintCounter(int* counter) : paints(counter) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                ++*paints;
            }
            return false;
        }
    } counter(&paints);
    wheel.installEventFilter(&counter);
    wheel.resize(137, 47);
    wheel.show();
    QApplication::processEvents();
    ASSERT_GT(paints, 0);

    paints = 0;
    wheel.setPosition(0);
    wheel.setInnerSize(75);
    wheel.setColorRemain(clSilver);
    QApplication::processEvents();
    EXPECT_EQ(paints, 0);

    wheel.setPosition(40);
    QApplication::processEvents();
    EXPECT_EQ(paints, 1);
}
