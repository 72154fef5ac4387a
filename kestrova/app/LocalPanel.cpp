/*
 * Builds the local panel's widgets in one pass and hands them back as a struct of plain pointers.
 * The factories give each control its parent, so the Qt parent chain under window owns them and
 * the pointers are good only while those widgets live. Places are in the parent's own coordinates,
 * and the start state is set here too: the file row disabled, btn4 disabled and hidden.
 */
#include "kestrova/app/LocalPanel.h"

#include "kestrova/app/ControlKinds.h"
#include "kestrova/app/Fonts.h"
#include "kestrova/app/PanelTexts.h"
#include "kestrova/app/Picture.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

using namespace controlkinds;

namespace {

constexpr int WheelWidth = 137;
constexpr int TextGap = 6;

} // namespace

// Controls are made in z-order, the lowest first; the order of making is also the tab order.
LocalPanel layoutLocalPanel(QWidget* window) {
    LocalPanel p{};
    const QFont font = window->font();
    const QFont smooth = fonts::antialiased(font);

    p.grp1 = groupBox(window, u"grp1"_s, {-1, 0, 505, 182});

    p.pnl1 = panel(p.grp1, u"pnl1"_s, {0, 0, 505, 41}, Bevel::Raised);
    p.lbl1 = antialiasedLabel(p.pnl1, u"lbl1"_s, {1, 1, 503, 39}, paneltexts::title(),
                              fonts::antialiased(fonts::title()), Qt::AlignHCenter);
    p.img1 = picture(p.pnl1, u"img1"_s, {8, 0, 39, 39}, u":/kestrova/cloud-light.png"_s);

    p.pnl2 = panel(p.grp1, u"pnl2"_s, {0, 79, 504, 103}, Bevel::Raised);
    p.lbl2 = antialiasedLabel(p.pnl2, u"lbl2"_s, {8, 53, 483, 39}, paneltexts::chooseMode(), smooth,
                              Qt::AlignRight);
    // The wheel lies over the label's left part: a long text wraps right of it, never under it.
    p.lbl2->setWordWrap(true);
    // The label and the wheel both start at x 8: a margin of 137 + 6 = 143 starts the text at x
    // 151, 6 pixels right of the wheel's end at 145, and leaves it 340 of the 483 pixels.
    p.lbl2->setContentsMargins(WheelWidth + TextGap, 0, 0, 0);
    p.edt1 = edit(p.pnl2, u"edt1"_s, {8, 23, 405, 21}, smooth);
    p.edt1->setEnabled(false);
    p.btn1 = button(p.pnl2, u"btn1"_s, {419, 23, 72, 24}, u"Parcourir"_s, smooth);
    p.btn1->setEnabled(false);
    p.prgw1 = progressWheel(p.pnl2, u"prgw1"_s, {8, 50, WheelWidth, 47});

    // Made after pnl1 and pnl2 so that its edges lie over theirs: from y 40 to 81 it overlaps pnl1
    // by one row and pnl2 by two.
    p.pnl3 = panel(p.grp1, u"pnl3"_s, {0, 40, 505, 41}, Bevel::Lowered);
    p.btn2 = button(p.pnl3, u"btn2"_s, {8, 8, 137, 25}, u"Mode Sauvegarde"_s, font);
    p.btn3 = button(p.pnl3, u"btn3"_s, {159, 8, 137, 25}, u"Mode Restauration"_s, font);
    p.btn4 = flatButton(p.pnl3, u"btn4"_s, {354, 8, 137, 25}, u"Executer"_s);
    p.btn4->setEnabled(false);
    p.btn4->setVisible(false);
    return p;
}

} // namespace kestrova::app
