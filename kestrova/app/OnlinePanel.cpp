/*
 * Builds the online panel's widgets in one pass and returns plain pointers to them; their Qt
 * parents own them. The whole group starts hidden, in the same place the local panel's group
 * takes, so the two are meant to be shown in turn. Inside it, pnl5 and pnl7 share the lower area
 * and the order of making decides which one is seen.
 */
#include "kestrova/app/OnlinePanel.h"

#include "kestrova/app/ControlKinds.h"
#include "kestrova/app/Fonts.h"
#include "kestrova/app/PanelTexts.h"
#include "kestrova/app/Picture.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

using namespace controlkinds;

namespace {

constexpr int ListItemHeight = 13;

} // namespace

// Controls are made in z-order, the lowest first. The mode strip pnl6 lies above pnl7 but comes
// before it in tab order, so the tab order is set at the end.
OnlinePanel layoutOnlinePanel(QWidget* window) {
    OnlinePanel p{};
    const QFont font = window->font();
    const QFont smooth = fonts::antialiased(font);

    p.grp2 = groupBox(window, u"grp2"_s, {-1, 0, 505, 182});
    p.grp2->setVisible(false);

    p.pnl4 = panel(p.grp2, u"pnl4"_s, {0, 0, 505, 41}, Bevel::Raised);
    p.albl1 = antialiasedLabel(p.pnl4, u"albl1"_s, {1, 1, 503, 39}, paneltexts::title(),
                               fonts::antialiased(fonts::title()), Qt::AlignHCenter);
    p.albl3 = antialiasedLabel(p.pnl4, u"albl3"_s, {1, 1, 503, 10}, u"Mode: EN LIGNE"_s, smooth,
                               Qt::AlignHCenter);
    // QLabel draws its text in the palette's WindowText colour. The change is made on a copy,
    // which has no effect until it is set back on the label.
    QPalette green = p.albl3->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    p.albl3->setPalette(green);
    p.img2 = picture(p.pnl4, u"img2"_s, {8, 0, 39, 39}, u":/kestrova/cloud-dark.png"_s);

    p.pnl5 = panel(p.grp2, u"pnl5"_s, {0, 79, 504, 103}, Bevel::Raised);
    p.albl2 = antialiasedLabel(p.pnl5, u"albl2"_s, {8, 53, 483, 39}, paneltexts::chooseMode(),
                               smooth, Qt::AlignRight);
    p.edt2 = edit(p.pnl5, u"edt2"_s, {8, 23, 405, 21}, font);
    p.edt2->setEnabled(false);
    p.btn5 = button(p.pnl5, u"btn5"_s, {419, 23, 72, 24}, u"Parcourir"_s, font);
    p.btn5->setEnabled(false);
    p.prgw2 = progressWheel(p.pnl5, u"prgw2"_s, {8, 50, 137, 47});

    // Reaches from y 40 to 182 of grp2 and so covers the whole of pnl5 (79 to 182): edt2, btn5 and
    // prgw2 can be seen only while pnl7 is hidden.
    p.pnl7 = panel(p.grp2, u"pnl7"_s, {0, 40, 505, 142}, Bevel::Raised);
    // Below the mode strip pnl6, which lies over the panel's top 41 pixels, and above btn11:
    // three lines of text, all of them seen.
    p.lbl3 = antialiasedLabel(p.pnl7, u"lbl3"_s, {302, 41, 195, 40}, QString(), smooth,
                              Qt::AlignHCenter);
    p.lbl3->setWordWrap(true);
    p.Connect = button(p.pnl7, u"Connect"_s, {360, 112, 137, 25}, u"Se Connecter"_s, smooth);
    p.Connect->setEnabled(false);
    p.Connect->setVisible(false);
    // A top of 47 leaves 6 pixels below the mode strip, and 47 + 95 = 142 ends at the panel's
    // lower edge. At 13 pixels an item, at most seven whole items fit.
    p.lst1 = listBox(p.pnl7, u"lst1"_s, {8, 47, 288, 95}, ListItemHeight);
    p.lst1->setVisible(false);
    // Lies over the upper right corner of lst1: both end at x 296, and the later one is on top
    // when both are visible.
    p.lst2 = listBox(p.pnl7, u"lst2"_s, {271, 47, 25, 32}, ListItemHeight);
    p.lst2->setVisible(false);
    p.btn11 = button(p.pnl7, u"btn11"_s, {360, 81, 137, 25}, u"Restaurer"_s, smooth);
    p.btn11->setEnabled(false);
    p.btn11->setVisible(false);

    p.pnl6 = panel(p.grp2, u"pnl6"_s, {0, 40, 505, 41}, Bevel::Lowered);
    p.btn6 = button(p.pnl6, u"btn6"_s, {8, 8, 137, 25}, u"Mode Sauvegarde"_s, font);
    p.btn7 = button(p.pnl6, u"btn7"_s, {159, 8, 137, 25}, u"Mode Restauration"_s, font);
    p.btn8 = flatButton(p.pnl6, u"btn8"_s, {354, 8, 137, 25}, u"Executer"_s);
    p.btn8->setEnabled(false);
    p.btn8->setVisible(false);

    // Each call puts the second widget right after the first, so the pairs must be linked from
    // front to back; nine widgets take eight calls. Tab passes over hidden or disabled ones, but
    // they keep their place for when they are enabled and shown.
    QWidget* const tabOrder[] = {p.edt2,    p.btn5, p.btn6, p.btn7, p.btn8,
                                 p.Connect, p.lst1, p.lst2, p.btn11};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    return p;
}

} // namespace kestrova::app
