/*
 * Compares the freshly opened window with a table of its controls: parent, place, text and initial
 * state. The order of the rows matters as well, since the stacking test groups them by parent and
 * expects the children in that same order. Other tests cover what the table does not hold, such as
 * window flags, tab order, fonts, wheel colours, button shades and pictures. Each test opens its
 * own window in SetUp, so one that clicks or adds items does not disturb the others.
 */
#include "WindowFixture.h"

#include "kestrova/app/Picture.h"
#include "kestrova/controls/ProgressWheel.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::WindowTest;

namespace {

// One control as expected at start. The place is relative to the parent, which is given by object
// name, and shown is the control's own flag, whatever its parents' state.
struct Placed {
    QString name;
    QString parent;
    QRect place;
    QString text;
    bool shown;
    bool enabled;
};

const QString Title = u"Outil de sauvegarde et restauration du logiciel Mirovel"_s;
const QString ChooseMode = u"Veuillez choisir un mode ci-dessus (Sauvegarde ou Restauration)"_s;

// Both panels as they stand at start, every parent's controls in z-order, the lowest first. The
// "Parcourir" buttons have taken the height of their edits.
const Placed Layout[] = {
    {u"grp1"_s, u"BackupRestore"_s, {-1, 0, 505, 182}, u"grp1"_s, true, true},
    {u"pnl1"_s, u"grp1"_s, {0, 0, 505, 41}, {}, true, true},
    {u"lbl1"_s, u"pnl1"_s, {1, 1, 503, 39}, Title, true, true},
    {u"img1"_s, u"pnl1"_s, {8, 0, 39, 39}, {}, false, false}, // no cloud account file
    {u"pnl2"_s, u"grp1"_s, {0, 79, 504, 103}, {}, true, true},
    {u"lbl2"_s, u"pnl2"_s, {8, 53, 483, 39}, ChooseMode, true, true},
    {u"edt1"_s, u"pnl2"_s, {8, 23, 405, 21}, {}, true, false},
    {u"btn1"_s, u"pnl2"_s, {419, 23, 72, 21}, u"Parcourir"_s, true, false},
    {u"prgw1"_s, u"pnl2"_s, {8, 50, 137, 47}, {}, true, true},
    {u"pnl3"_s, u"grp1"_s, {0, 40, 505, 41}, {}, true, true},
    {u"btn2"_s, u"pnl3"_s, {8, 8, 137, 25}, u"Mode Sauvegarde"_s, true, true},
    {u"btn3"_s, u"pnl3"_s, {159, 8, 137, 25}, u"Mode Restauration"_s, true, true},
    {u"btn4"_s, u"pnl3"_s, {354, 8, 137, 25}, u"Executer"_s, false, false},

    {u"grp2"_s, u"BackupRestore"_s, {-1, 0, 505, 182}, u"grp1"_s, false, true},
    {u"pnl4"_s, u"grp2"_s, {0, 0, 505, 41}, {}, true, true},
    {u"albl1"_s, u"pnl4"_s, {1, 1, 503, 39}, Title, true, true},
    {u"albl3"_s, u"pnl4"_s, {1, 1, 503, 10}, u"Mode: EN LIGNE"_s, true, true},
    {u"img2"_s, u"pnl4"_s, {8, 0, 39, 39}, {}, true, true},
    {u"pnl5"_s, u"grp2"_s, {0, 79, 504, 103}, {}, true, true},
    {u"albl2"_s, u"pnl5"_s, {8, 53, 483, 39}, ChooseMode, true, true},
    {u"edt2"_s, u"pnl5"_s, {8, 23, 405, 21}, {}, true, false},
    {u"btn5"_s, u"pnl5"_s, {419, 23, 72, 21}, u"Parcourir"_s, true, false},
    {u"prgw2"_s, u"pnl5"_s, {8, 50, 137, 47}, {}, true, true},
    {u"pnl7"_s, u"grp2"_s, {0, 40, 505, 142}, {}, true, true},
    // Below the mode strip that covers the panel's top, so that three lines are seen whole.
    {u"lbl3"_s, u"pnl7"_s, {302, 41, 195, 40}, {}, true, true},
    {u"Connect"_s, u"pnl7"_s, {360, 112, 137, 25}, u"Se Connecter"_s, false, false},
    {u"lst1"_s, u"pnl7"_s, {8, 47, 288, 95}, {}, false, true},
    {u"lst2"_s, u"pnl7"_s, {271, 47, 25, 32}, {}, false, true},
    {u"btn11"_s, u"pnl7"_s, {360, 81, 137, 25}, u"Restaurer"_s, false, false},
    {u"pnl6"_s, u"grp2"_s, {0, 40, 505, 41}, {}, true, true},
    {u"btn6"_s, u"pnl6"_s, {8, 8, 137, 25}, u"Mode Sauvegarde"_s, true, true},
    {u"btn7"_s, u"pnl6"_s, {159, 8, 137, 25}, u"Mode Restauration"_s, true, true},
    {u"btn8"_s, u"pnl6"_s, {354, 8, 137, 25}, u"Executer"_s, false, false},
};

// Reads the text from whichever kind of widget has one. Panels, lists, wheels and pictures give an
// empty string, which matches the rows whose text is {}.
QString textOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return {};
}

class LayoutTest : public WindowTest {
protected:
    void SetUp() override { openWindow(); }
};

} // namespace

TEST_F(LayoutTest, IsAFixedWindowWithoutMinimiseOrMaximise) {
    EXPECT_EQ(window().windowTitle(), u"Mirovel Backup/Restore"_s);
    // Equal size, minimum and maximum make the window fixed. It is a little smaller than the
    // groups it holds: they start at x = -1 and are 505 by 182, so they reach 504 across and 182
    // down, and their outer edges are cut off.
    EXPECT_EQ(window().size(), QSize(502, 181));
    EXPECT_EQ(window().minimumSize(), QSize(502, 181));
    EXPECT_EQ(window().maximumSize(), QSize(502, 181));
    const Qt::WindowFlags flags = window().windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window().windowIcon().isNull());
}

TEST_F(LayoutTest, PlacesEveryControlWithItsTextAndInitialState) {
    for (const Placed& row : Layout) {
        SCOPED_TRACE(row.name.toStdString());
        const QWidget* widget = control(row.name);
        EXPECT_EQ(widget->parentWidget()->objectName(), row.parent);
        EXPECT_EQ(widget->geometry(), row.place);
        EXPECT_EQ(textOf(widget), row.text);
        // isHidden() looks at the widget's own state. isVisible() would be false for everything
        // inside grp2, which starts hidden, although rows such as pnl4 are marked as shown.
        EXPECT_EQ(!widget->isHidden(), row.shown);
        // Unlike the hidden state, this one takes in the parents: disabling a panel would make the
        // rows of its children fail as well.
        EXPECT_EQ(widget->isEnabled(), row.enabled);
    }
}

TEST_F(LayoutTest, BothWheelsGoFromYellowToGreenByPosition) {
    using namespace kestrova::controls;
    for (const QString& name : {u"prgw1"_s, u"prgw2"_s}) {
        SCOPED_TRACE(name.toStdString());
        // A wheel nobody has configured. Comparing with it proves that the window leaves these
        // four properties alone, without repeating their values here.
        const TProgressWheel defaults(nullptr);
        const auto* wheel = control<TProgressWheel>(name);
        EXPECT_EQ(wheel->position(), 0);
        EXPECT_EQ(wheel->colorDoneMin(), clYellow);
        EXPECT_EQ(wheel->colorDoneMax(), clGreen);
        EXPECT_EQ(wheel->innerSize(), 80);
        EXPECT_EQ(wheel->gradientMode(), TGradientMode::gmPosition);
        EXPECT_EQ(wheel->colorRemain(), defaults.colorRemain());
        EXPECT_EQ(wheel->colorInner(), defaults.colorInner());
        EXPECT_EQ(wheel->startAngle(), defaults.startAngle());
        EXPECT_EQ(wheel->showText(), defaults.showText());
    }
}

TEST_F(LayoutTest, StacksTheControlsOfEachParentInTheirOrder) {
    QMap<QString, QStringList> expected;
    // Only the order within a parent counts, so rows of different parents may be mixed. Moving
    // pnl6 before pnl7, for instance, would say that the mode strip lies under the panel whose top
    // it has to cover.
    for (const Placed& row : Layout)
        expected[row.parent].append(row.name);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The groups' parent is the window itself, so it is taken directly instead of being looked
        // up as a control.
        const QObject* parent =
            it.key() == u"BackupRestore"_s ? static_cast<QObject*>(&window()) : control(it.key());
        QStringList stacked; // children() lists widgets from the bottom of the stack up
        for (const QObject* child : parent->children())
            if (child->isWidgetType())
                stacked.append(child->objectName());
        EXPECT_EQ(stacked, it.value()) << it.key().toStdString();
    }
}

TEST_F(LayoutTest, TabsThroughTheLocalPanelThenTheOnlinePanel) {
    QStringList order;
    // The focus chain is a ring, so the walk ends when it is back at the window. It passes hidden
    // and disabled widgets too, which is why btn4 and Connect are expected although neither can
    // take the focus at start.
    for (QWidget* w = window().nextInFocusChain(); w != &window(); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            order.append(w->objectName());
    const QStringList expected = {u"edt1"_s,    u"btn1"_s, u"btn2"_s, u"btn3"_s, u"btn4"_s,
                                  u"edt2"_s,    u"btn5"_s, u"btn6"_s, u"btn7"_s, u"btn8"_s,
                                  u"Connect"_s, u"lst1"_s, u"lst2"_s, u"btn11"_s};
    EXPECT_EQ(order, expected);
}

TEST_F(LayoutTest, WritesInTahomaWhereItIsInstalled) {
    // Sizes and colour are checked on each machine; only the family checks need the font file, so
    // they come after the skip.
    EXPECT_EQ(window().font().pixelSize(), 11);
    EXPECT_EQ(control(u"lbl1"_s)->font().pixelSize(), 16);
    EXPECT_EQ(control(u"albl1"_s)->font().pixelSize(), 16);
    EXPECT_EQ(control(u"albl3"_s)->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    if (!QFile::exists(u"/usr/share/wine/fonts/tahoma.ttf"_s))
        GTEST_SKIP() << "no Tahoma on this machine";
    EXPECT_EQ(QFontInfo(window().font()).family(), u"Tahoma"_s);
    EXPECT_EQ(QFontInfo(control(u"lbl2"_s)->font()).family(), u"Tahoma"_s);
}

TEST_F(LayoutTest, FlatButtonsUseTheirShadeWhenPressedAndTheirHotColourUnderTheMouse) {
    click(u"btn2"_s); // shows the run button
    auto* btn4 = control<QAbstractButton>(u"btn4"_s);
    // A point near the corner, inside the border, where the face colour can be read. The border
    // itself is sampled at x = 0, halfway down the 25-pixel height.
    const QPoint face(3, 3);
    // Taken before the mouse reaches the button, as the colour to which it must return at the end.
    const QColor normal = btn4->grab().toImage().pixelColor(face);
    EXPECT_EQ(btn4->grab().toImage().pixelColor(0, 12), QColor(132, 146, 181)); // the border

    QTest::mouseMove(btn4, face);
    EXPECT_EQ(btn4->grab().toImage().pixelColor(face), QColor(214, 211, 222));

    // The mouse is still over the button, so this also shows that the pressed shade wins over the
    // hot colour. The shade is the same as the border's.
    btn4->setDown(true);
    EXPECT_EQ(btn4->grab().toImage().pixelColor(face), QColor(132, 146, 181));
    btn4->setDown(false);

    // Moving onto another button makes the mouse leave btn4, which is what has to bring the normal
    // colour back.
    QTest::mouseMove(control(u"btn2"_s));
    EXPECT_EQ(btn4->grab().toImage().pixelColor(face), normal);
    // Without this, a button that had the hot colour from the start would pass the checks above.
    EXPECT_NE(normal, QColor(214, 211, 222));
}

TEST_F(LayoutTest, ShowsTheTwoCloudPictures) {
    for (const QString& name : {u"img1"_s, u"img2"_s}) {
        const QImage& picture = control<kestrova::app::Picture>(name)->picture();
        EXPECT_EQ(picture.size(), QSize(256, 256)) << name.toStdString();
        EXPECT_TRUE(picture.hasAlphaChannel());
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0); // transparent around the disc
    }
    // The images are compared by content, so loading the same picture into both controls fails
    // here even though each passes the checks in the loop.
    EXPECT_NE(control<kestrova::app::Picture>(u"img1"_s)->picture(),
              control<kestrova::app::Picture>(u"img2"_s)->picture());
}

TEST_F(LayoutTest, ListItemsAreThirteenPixelsHigh) {
    auto* lst1 = control<QListWidget>(u"lst1"_s);
    lst1->addItem(u"\"MvBcK 12-11-2018 20-59-00\""_s);
    // The list starts hidden and empty, so it needs an item and has to be shown before a row can
    // be measured. doItemsLayout() then places the item at once instead of waiting for the event
    // loop.
    lst1->setVisible(true);
    lst1->doItemsLayout();
    // At this height seven whole rows take 91 of the list's 95 pixels; one more pixel a row would
    // leave room for only six.
    EXPECT_EQ(lst1->visualItemRect(lst1->item(0)).height(), 13);
}
