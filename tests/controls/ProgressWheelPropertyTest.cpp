/*
 * Checks how the property writers limit a value, store it and decide whether to rebuild the
 * gradient and repaint. The table writerCases drives most of this: a row may first bring a fresh
 * control into some state, then makes one write, and a single loop compares the numbers and the
 * growth of the control's two counters with the row. Colours and modes are not part of Numbers, so
 * separate tests read them back. The last test shows the control and counts real paint events. The
 * tests create widgets, so a QApplication must exist before they run.
 */
#include "kestrova/controls/ProgressWheel.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace kestrova::controls;

namespace {

// The Min rule stops one below this value, at 2147483646, so that Min + 1 still fits in an int
// when setMax has to use it.
constexpr int intMax = std::numeric_limits<int>::max();
// A legal Min that is stored as it is; the lower end of the range has no special limit.
constexpr int intMin = std::numeric_limits<int>::min();

// The integer and boolean properties in one comparable value; a case names those that differ from
// the control's defaults.
struct Numbers {
    // These initial values repeat the control's defaults. If a default changes in the control it
    // must change here as well, or the rows that leave it out will fail.
    int min = 0;
    int max = 100;
    int position = 0;
    int startAngle = 0;
    int innerSize = 75;
    bool showText = true;
    // Compares all members, so a row also catches a write that disturbs a property it should leave
    // alone.
    bool operator==(const Numbers&) const = default;
};

Numbers numbersOf(const TProgressWheel& wheel) {
    // The values must follow the order of the members of Numbers. The first five are all int, so
    // swapping two of them would still compile.
    return {wheel.min(),        wheel.max(),       wheel.position(),
            wheel.startAngle(), wheel.innerSize(), wheel.showText()};
}

// GoogleTest finds this operator through the type of its argument and prints both sides with it
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Numbers& n) {
    return out << "Min " << n.min << ", Max " << n.max << ", Position " << n.position
               << ", StartAngle " << n.startAngle << ", InnerSize " << n.innerSize << ", ShowText "
               << n.showText;
}

using Action = std::function<void(TProgressWheel&)>;

// One write and its outcome. The rows use designated initialisers, which must follow the order of
// these members; reordering the members breaks the table.
struct WriterCase {
    const char* name;
    // Empty in rows that start from a fresh control. The loop tests it before the call, because
    // calling an empty std::function throws.
    Action before = {}; // brings the control into the case's state
    // Holds a single writer call, since the loop allows for at most one repaint and one rebuild.
    Action write;
    // The state after write, with limits and side effects. A Min at or above Max becomes
    // 2147483646, even when Max is 100, and raises Position with it. A following setPosition(5) is
    // first raised to Min and then lowered to Max, which gives 100. A Max at or below Min becomes
    // Min + 1 and lowers Position if needed: with Min 0 and Position 60, setMax(0) gives Max 1 and
    // Position 1. After the Min rule, setMax(5) gives 2147483646 + 1 = 2147483647.
    Numbers expected;
    // Depends on the value after limiting, not on the argument: setPosition(-5) becomes 0, which
    // repaints nothing at Position 0 but does repaint at Position 30. Storing an OnText handler
    // does not repaint.
    bool repaints = false;
    // Min, Max, StartAngle, the four colours, GradientMode and ProgressAlign rebuild when they
    // change; Position, InnerSize and ShowText need a repaint alone. The count is expected to rise
    // under the default gmNone too, not just under gmAngle.
    bool rebuilds = false;
};

// A property left out of expected keeps its default: Min 0, Max 100, Position 0, StartAngle 0,
// InnerSize 75, ShowText true.
const WriterCase writerCases[] = {
    {.name = "Position within range",
     .write = [](auto& w) { w.setPosition(45); },
     .expected = {.position = 45},
     .repaints = true},
    {.name = "Position above Max",
     .write = [](auto& w) { w.setPosition(150); },
     .expected = {.position = 100},
     .repaints = true},
    {.name = "Position below Min is Min, the current value",
     .write = [](auto& w) { w.setPosition(-5); },
     .expected = {}},
    {.name = "Position below Min",
     .before = [](auto& w) { w.setPosition(30); },
     .write = [](auto& w) { w.setPosition(-5); },
     .expected = {},
     .repaints = true},
    {.name = "Position equal",
     .before = [](auto& w) { w.setPosition(30); },
     .write = [](auto& w) { w.setPosition(30); },
     .expected = {.position = 30}},
    {.name = "Position after the Min rule: Min first, then Max",
     .before = [](auto& w) { w.setMin(100); },
     .write = [](auto& w) { w.setPosition(5); },
     .expected = {.min = 2147483646, .position = 100},
     .repaints = true},

    {.name = "InnerSize above 99",
     .write = [](auto& w) { w.setInnerSize(100); },
     .expected = {.innerSize = 99},
     .repaints = true},
    {.name = "InnerSize below 0",
     .write = [](auto& w) { w.setInnerSize(-1); },
     .expected = {.innerSize = 0},
     .repaints = true},
    {.name = "InnerSize equal", .write = [](auto& w) { w.setInnerSize(75); }, .expected = {}},

    {.name = "ShowText off",
     .write = [](auto& w) { w.setShowText(false); },
     .expected = {.showText = false},
     .repaints = true},
    {.name = "ShowText equal", .write = [](auto& w) { w.setShowText(true); }, .expected = {}},

    {.name = "StartAngle 90",
     .write = [](auto& w) { w.setStartAngle(90); },
     .expected = {.startAngle = 90},
     .repaints = true,
     .rebuilds = true},
    {.name = "StartAngle 360 is 359",
     .write = [](auto& w) { w.setStartAngle(360); },
     .expected = {.startAngle = 359},
     .repaints = true,
     .rebuilds = true},
    {.name = "StartAngle 720 is 359, no wrap-around",
     .write = [](auto& w) { w.setStartAngle(720); },
     .expected = {.startAngle = 359},
     .repaints = true,
     .rebuilds = true},
    {.name = "StartAngle -10 is 0, the current value",
     .write = [](auto& w) { w.setStartAngle(-10); },
     .expected = {}},
    {.name = "StartAngle -10 is 0",
     .before = [](auto& w) { w.setStartAngle(200); },
     .write = [](auto& w) { w.setStartAngle(-10); },
     .expected = {},
     .repaints = true,
     .rebuilds = true},

    {.name = "Min below Max raises Position",
     .before = [](auto& w) { w.setPosition(20); },
     .write = [](auto& w) { w.setMin(50); },
     .expected = {.min = 50, .position = 50},
     .repaints = true,
     .rebuilds = true},
    {.name = "Min below Position keeps it",
     .before = [](auto& w) { w.setPosition(70); },
     .write = [](auto& w) { w.setMin(50); },
     .expected = {.min = 50, .position = 70},
     .repaints = true,
     .rebuilds = true},
    {.name = "Min at Max is 2147483646",
     .write = [](auto& w) { w.setMin(100); },
     .expected = {.min = 2147483646, .position = 2147483646},
     .repaints = true,
     .rebuilds = true},
    {.name = "Min above Max is 2147483646, not Max - 1",
     .before = [](auto& w) { w.setMax(intMax); },
     .write = [](auto& w) { w.setMin(intMax); },
     .expected = {.min = 2147483646, .max = intMax, .position = 2147483646},
     .repaints = true,
     .rebuilds = true},
    {.name = "Min at 2147483646 again is equal",
     .before = [](auto& w) { w.setMin(100); },
     .write = [](auto& w) { w.setMin(500); },
     .expected = {.min = 2147483646, .position = 2147483646}},
    {.name = "Min the smallest integer",
     .write = [](auto& w) { w.setMin(intMin); },
     .expected = {.min = intMin},
     .repaints = true,
     .rebuilds = true},
    {.name = "Min equal", .write = [](auto& w) { w.setMin(0); }, .expected = {}},
    {.name = "Min below, leaving Position above Max after the Min rule",
     .before = [](auto& w) { w.setMin(100); },
     .write = [](auto& w) { w.setMin(50); },
     .expected = {.min = 50, .position = 2147483646},
     .repaints = true,
     .rebuilds = true},

    {.name = "Max at Min is Min + 1, lowering Position",
     .before = [](auto& w) { w.setPosition(60); },
     .write = [](auto& w) { w.setMax(0); },
     .expected = {.max = 1, .position = 1},
     .repaints = true,
     .rebuilds = true},
    {.name = "Max below Min is Min + 1",
     .write = [](auto& w) { w.setMax(-7); },
     .expected = {.max = 1},
     .repaints = true,
     .rebuilds = true},
    {.name = "Max below Position lowers it",
     .before = [](auto& w) { w.setPosition(80); },
     .write = [](auto& w) { w.setMax(50); },
     .expected = {.max = 50, .position = 50},
     .repaints = true,
     .rebuilds = true},
    {.name = "Max above Position keeps it",
     .before = [](auto& w) { w.setPosition(80); },
     .write = [](auto& w) { w.setMax(200); },
     .expected = {.max = 200, .position = 80},
     .repaints = true,
     .rebuilds = true},
    {.name = "Max after the Min rule is the largest integer",
     .before = [](auto& w) { w.setMin(100); },
     .write = [](auto& w) { w.setMax(5); },
     .expected = {.min = 2147483646, .max = intMax, .position = 2147483646},
     .repaints = true,
     .rebuilds = true},
    {.name = "Max equal", .write = [](auto& w) { w.setMax(100); }, .expected = {}},

    {.name = "ColorDoneMin",
     .write = [](auto& w) { w.setColorDoneMin(clYellow); },
     .expected = {},
     .repaints = true,
     .rebuilds = true},
    {.name = "ColorDoneMin equal",
     .write = [](auto& w) { w.setColorDoneMin(clMaroon); },
     .expected = {}},
    {.name = "ColorDoneMax",
     .write = [](auto& w) { w.setColorDoneMax(clGreen); },
     .expected = {},
     .repaints = true,
     .rebuilds = true},
    {.name = "ColorDoneMax equal",
     .write = [](auto& w) { w.setColorDoneMax(clRed); },
     .expected = {}},
    {.name = "ColorRemain",
     .write = [](auto& w) { w.setColorRemain(clWhite); },
     .expected = {},
     .repaints = true,
     .rebuilds = true},
    {.name = "ColorRemain equal",
     .write = [](auto& w) { w.setColorRemain(clSilver); },
     .expected = {}},
    {.name = "ColorInner",
     .write = [](auto& w) { w.setColorInner(clBtnFace); },
     .expected = {},
     .repaints = true,
     .rebuilds = true},
    {.name = "ColorInner equal",
     .write = [](auto& w) { w.setColorInner(clWhite); },
     .expected = {}},

    {.name = "GradientMode",
     .write = [](auto& w) { w.setGradientMode(TGradientMode::gmPosition); },
     .expected = {},
     .repaints = true,
     .rebuilds = true},
    {.name = "GradientMode equal",
     .write = [](auto& w) { w.setGradientMode(TGradientMode::gmNone); },
     .expected = {}},
    {.name = "ProgressAlign",
     .write = [](auto& w) { w.setProgressAlign(TProgressAlign::paLeftOrTop); },
     .expected = {},
     .repaints = true,
     .rebuilds = true},
    {.name = "ProgressAlign equal",
     .write = [](auto& w) { w.setProgressAlign(TProgressAlign::paCenter); },
     .expected = {}},

    {.name = "OnText is only stored",
     .write = [](auto& w) { w.setOnText([](TProgressWheel*, QString&) {}); },
     .expected = {}},
};

} // namespace

TEST(ProgressWheelProperties, StartWithTheirDefaults) {
    TProgressWheel wheel;
    // The extra parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(numbersOf(wheel), (Numbers{.min = 0,
                                         .max = 100,
                                         .position = 0,
                                         .startAngle = 0,
                                         .innerSize = 75,
                                         .showText = true}));
    EXPECT_EQ(wheel.progressAlign(), TProgressAlign::paCenter);
    // A colour holds red in its lowest byte, so 128 is the dark red clMaroon and 255 is clRed, the
    // values that the "equal" rows of the table write.
    EXPECT_EQ(wheel.colorDoneMin(), 128);
    EXPECT_EQ(wheel.colorDoneMax(), 255);
    EXPECT_EQ(wheel.colorRemain(), clSilver);
    EXPECT_EQ(wheel.colorInner(), clWhite);
    EXPECT_EQ(wheel.gradientMode(), TGradientMode::gmNone);
    EXPECT_FALSE(wheel.onText());
    // Creating the control builds no gradient and counts as neither a repaint nor a rebuild.
    EXPECT_EQ(wheel.gradient(), nullptr);
    EXPECT_EQ(wheel.invalidateCount(), 0);
    EXPECT_EQ(wheel.rebuildCount(), 0);
    EXPECT_TRUE(wheel.testAttribute(Qt::WA_OpaquePaintEvent)); // the background is never erased
}

TEST(ProgressWheelProperties, WritersLimitStoreRebuildAndRepaintAsTheTableSays) {
    for (const WriterCase& c : writerCases) {
        SCOPED_TRACE(c.name);
        // A fresh control for each row keeps the rows independent of one another and of their
        // order.
        TProgressWheel wheel;
        if (c.before) {
            c.before(wheel);
        }
        // Both counters are read after before has run, because its writes may already have raised
        // them; the checks below use the differences.
        const int invalidated = wheel.invalidateCount();
        const int rebuilt = wheel.rebuildCount();
        c.write(wheel);
        EXPECT_EQ(numbersOf(wheel), c.expected);
        // One write counts once even if it changes two properties: setMin(50) at Position 20 moves
        // Min and Position but asks for one repaint.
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
    // The plain numbers pin the byte order: yellow is 255 + 255 × 256 = 65535, green is 128 × 256
    // = 32768.
    EXPECT_EQ(wheel.colorDoneMin(), 65535);
    EXPECT_EQ(wheel.colorDoneMax(), 32768);
    // A system colour reads back as it was written, not as the palette colour it stands for.
    EXPECT_EQ(wheel.colorRemain(), clWindow);
    EXPECT_EQ(wheel.colorInner(), clMaroon);
    EXPECT_EQ(wheel.gradientMode(), TGradientMode::gmAngle);
    EXPECT_EQ(wheel.progressAlign(), TProgressAlign::paRightOrBottom);
}

TEST(ProgressWheelProperties, OnlyAChangedValueRepaintsTheShownControl) {
    TProgressWheel wheel;
    int paints = 0;
    // Sees the wheel's events before the wheel does. The object is declared after the wheel and
    // the int it points to, so it is destroyed first, and Qt then drops it from the wheel's
    // filters.
    struct PaintCounter : QObject {
        int* paints;
        explicit PaintCounter(int* counter) : paints(counter) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                ++*paints;
            }
            // False lets the event go on to the wheel; true would swallow it and nothing would be
            // painted.
            return false;
        }
    } counter(&paints);
    wheel.installEventFilter(&counter);
    wheel.resize(137, 47);
    wheel.show();
    QApplication::processEvents();
    // Without a first paint, the count of 0 expected below would prove nothing, so the test stops
    // here.
    ASSERT_GT(paints, 0);

    // Showing the control may take more than one paint, so counting starts anew.
    paints = 0;
    // These three values are the defaults, so each writer finds nothing changed.
    wheel.setPosition(0);
    wheel.setInnerSize(75);
    wheel.setColorRemain(clSilver);
    QApplication::processEvents();
    EXPECT_EQ(paints, 0);

    wheel.setPosition(40);
    // A repaint is delivered as an event, so the count can rise only once the event loop has run.
    QApplication::processEvents();
    EXPECT_EQ(paints, 1);
}
