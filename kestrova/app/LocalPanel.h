#pragma once

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kestrova::controls {
class TProgressWheel;
} // namespace kestrova::controls

namespace kestrova::app {

class Picture;

// The controls of the local panel: backup and restore into a file of the computer.
struct LocalPanel {
    QGroupBox* grp1;
    QFrame* pnl1;
    QLabel* lbl1;
    Picture* img1;
    QFrame* pnl2;
    QLabel* lbl2;
    QLineEdit* edt1;
    QPushButton* btn1;
    controls::TProgressWheel* prgw1; // also follows the archive work of the online panel
    QFrame* pnl3;
    QPushButton* btn2;
    QPushButton* btn3;
    QPushButton* btn4;
};

// Lays out the local panel in window as it stands at start, visible.
LocalPanel layoutLocalPanel(QWidget* window);

} // namespace kestrova::app
