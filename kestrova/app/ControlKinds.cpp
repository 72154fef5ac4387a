/*
 * Builds the window's widgets one kind at a time, each created under its parent, which then owns
 * it, and passed through one helper that names and positions it. The factories then add what sets
 * their kind apart: frame, font, style sheet, wheel colours or row height. They keep no state and
 * connect no signals, so the caller wires up the returned pointer. The flat button is built on the
 * ordinary one and inherits its settings.
 */
#include "kestrova/app/ControlKinds.h"

#include "kestrova/app/Picture.h"
#include "kestrova/controls/ProgressWheel.h"

#include <QColor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app::controlkinds {

namespace {

// Returns the pointer with its own type, so a factory can go on with setters that QWidget lacks.
template <typename Control> Control* placed(Control* control, const QString& name, QRect place) {
    control->setObjectName(name);
    control->setGeometry(place);
    return control;
}

// Gives every item of a list box the same fixed height.
class FixedHeightDelegate final : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent), m_height(height) {}

    // The width still comes from the item's content; only the height is replaced, so a taller font
    // would not make the row grow.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

QString cssColour(QRgb rgb) {
    // Gives the #rrggbb form that style sheets read: FlatShade (132, 146, 181) becomes #8492b5.
    return QColor(rgb).name();
}

} // namespace

QGroupBox* groupBox(QWidget* parent, const QString& name, QRect place) {
    return placed(new QGroupBox(u"grp1"_s, parent), name, place);
}

QFrame* panel(QWidget* parent, const QString& name, QRect place, Bevel bevel) {
    auto* frame = placed(new QFrame(parent), name, place);
    frame->setFrameStyle(QFrame::Panel |
                         (bevel == Bevel::Raised ? QFrame::Raised : QFrame::Sunken));
    frame->setLineWidth(1);
    frame->setAutoFillBackground(true); // opaque, in the button-face colour
    return frame;
}

QLabel* antialiasedLabel(QWidget* parent, const QString& name, QRect place, const QString& text,
                         const QFont& font, Qt::Alignment horizontal) {
    auto* label = placed(new QLabel(text, parent), name, place);
    label->setFont(font);
    // The vertical part is added here, so the caller passes a horizontal flag only; a second
    // vertical flag would conflict with it.
    label->setAlignment(horizontal | Qt::AlignVCenter);
    return label;
}

Picture* picture(QWidget* parent, const QString& name, QRect place, const QString& resource) {
    return placed(new Picture(resource, parent), name, place);
}

QLineEdit* edit(QWidget* parent, const QString& name, QRect place, const QFont& font) {
    auto* control = placed(new QLineEdit(parent), name, place);
    control->setFont(font);
    return control;
}

QPushButton* button(QWidget* parent, const QString& name, QRect place, const QString& text,
                    const QFont& font) {
    auto* control = placed(new QPushButton(text, parent), name, place);
    control->setFont(font);
    // Inside a dialog, Qt makes push buttons auto-default, and Enter would then click the one that
    // has the focus.
    control->setAutoDefault(false);
    return control;
}

QPushButton* flatButton(QWidget* parent, const QString& name, QRect place, const QString& text) {
    auto* control = button(parent, name, place, text, parent->font());
    control->setFlat(true);
    // %1 stands for FlatShade in both the border and the pressed face, %2 for FlatHot. The pressed
    // rule comes after the hover rule because a pressed button is usually also under the mouse,
    // and the later rule wins.
    control->setStyleSheet(
        u"QPushButton { background-color: palette(button); border: 1px solid %1; }"
        u"QPushButton:hover { background-color: %2; }"
        u"QPushButton:pressed { background-color: %1; }"_s.arg(cssColour(FlatShade),
                                                               cssColour(FlatHot)));
    return control;
}

controls::TProgressWheel* progressWheel(QWidget* parent, const QString& name, QRect place) {
    auto* wheel = placed(new controls::TProgressWheel(parent), name, place);
    wheel->setColorDoneMin(controls::clYellow);
    wheel->setColorDoneMax(controls::clGreen);
    wheel->setInnerSize(80);
    wheel->setGradientMode(controls::TGradientMode::gmPosition);
    wheel->loaded();
    return wheel;
}

QListWidget* listBox(QWidget* parent, const QString& name, QRect place, int itemHeight) {
    auto* list = placed(new QListWidget(parent), name, place);
    // The view does not take ownership of its delegate, so the list is also made its parent and
    // deletes it.
    list->setItemDelegate(new FixedHeightDelegate(itemHeight, list));
    // Lets the view measure one item and reuse the result, which holds because the delegate gives
    // every row the same height.
    list->setUniformItemSizes(true);
    return list;
}

} // namespace kestrova::app::controlkinds
