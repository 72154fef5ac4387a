#include "kestrova/app/WindowPlacement.h"

#include "WindowFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

using kestrova::app::centredFramePosition;
using kestrova::testing::WindowTest;

namespace {

struct Placement {
    const char* name;
    QMargins frame;
    QRect area;
    QPoint frameAt;
};

void PrintTo(const Placement& c, std::ostream* out) {
    *out << c.name;
}

class CentredFrame : public ::testing::TestWithParam<Placement> {};

// The 502 x 181 client area with the frames of a few window managers: the framed window sits as
// far from the top of the work area as from its bottom, not half a title bar low.
TEST_P(CentredFrame, LeavesEqualMarginsAroundTheFramedWindow) {
    const Placement& c = GetParam();
    const QPoint at = centredFramePosition(QSize(502, 181), c.frame, c.area);
    EXPECT_EQ(at, c.frameAt);
    const QRect framed(at, QSize(502, 181).grownBy(c.frame));
    EXPECT_LE(std::abs((framed.left() - c.area.left()) - (c.area.right() - framed.right())), 1);
    EXPECT_LE(std::abs((framed.top() - c.area.top()) - (c.area.bottom() - framed.bottom())), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CentredFrame,
    ::testing::Values(Placement{"NoFrame", {}, {0, 0, 800, 600}, {149, 209}},
                      Placement{"TitleBarOnXvfb", {1, 20, 1, 1}, {0, 0, 800, 600}, {148, 199}},
                      Placement{"WindowsTitleBar", {8, 31, 8, 8}, {0, 0, 1920, 1040}, {701, 410}},
                      Placement{"TaskBarOnTheLeft", {8, 31, 8, 8}, {48, 0, 1872, 1080}, {725, 430}},
                      Placement{
                          "SecondScreenAbove", {8, 31, 8, 8}, {0, -1080, 1920, 1080}, {701, -650}}),
    [](const auto& info) { return std::string(info.param.name); });

class WindowPlacementTest : public WindowTest {};

// The offscreen platform draws a frame round every window: the window opens with that frame centred
// on the primary screen's work area.
TEST_F(WindowPlacementTest, TheWindowOpensWithItsFrameCentredOnThePrimaryScreen) {
    openWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect framed = window().frameGeometry();
    EXPECT_NE(framed.size(), window().size()) << "the platform drew no frame";
    EXPECT_EQ(framed.topLeft(),
              centredFramePosition(window().size(), window().windowHandle()->frameMargins(), area));
}

} // namespace
