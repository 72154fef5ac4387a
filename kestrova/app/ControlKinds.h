#pragma once

#include <QRect>
#include <QRgb>
#include <QString>

class QFont;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// Factories for the kinds of control the window is laid out with. Every control gets its
// object name, its parent and its place (left, top, width, height at 96 dpi), in z-order.
namespace kestrova::app {
class Picture;
} // namespace kestrova::app

namespace kestrova::controls {
class TProgressWheel;
} // namespace kestrova::controls

namespace kestrova::app::controlkinds {

// The flat button's pressed, light and shadow colour, and its hot-track colour.
inline constexpr QRgb FlatShade = qRgb(132, 146, 181);
inline constexpr QRgb FlatHot = qRgb(214, 211, 222);

enum class Bevel { Raised, Lowered };

// A panel's group box: a container whose caption lies under its title strip, never seen.
QGroupBox* groupBox(QWidget* parent, const QString& name, QRect place);
QFrame* panel(QWidget* parent, const QString& name, QRect place, Bevel bevel);
// A label of fixed size that draws its text anti-aliased, centred vertically.
QLabel* antialiasedLabel(QWidget* parent, const QString& name, QRect place, const QString& text,
                         const QFont& font, Qt::Alignment horizontal);
Picture* picture(QWidget* parent, const QString& name, QRect place, const QString& resource);
QLineEdit* edit(QWidget* parent, const QString& name, QRect place, const QFont& font);
// A push button of the modern style: the platform's button, face in the button-face colour.
QPushButton* button(QWidget* parent, const QString& name, QRect place, const QString& text,
                    const QFont& font);
// A push button of the flat style: a one-pixel border and pressed face in FlatShade, the face in
// FlatHot under the mouse.
QPushButton* flatButton(QWidget* parent, const QString& name, QRect place, const QString& text);
// A progress wheel as the window designs it: done colours from yellow to green by position, an
// inner disc of 80 %, everything else at the control's defaults; position 0.
controls::TProgressWheel* progressWheel(QWidget* parent, const QString& name, QRect place);
QListWidget* listBox(QWidget* parent, const QString& name, QRect place, int itemHeight);

} // namespace kestrova::app::controlkinds
