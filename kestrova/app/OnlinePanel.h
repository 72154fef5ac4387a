#pragma once

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace kestrova::controls {
class TProgressWheel;
} // namespace kestrova::controls

namespace kestrova::app {

class Picture;

// The controls of the online panel: backup and restore through the cloud storage. The controls
// of pnl5 are covered by pnl7 and never used.
struct OnlinePanel {
    QGroupBox* grp2;
    QFrame* pnl4;
    QLabel* albl1;
    QLabel* albl3;
    Picture* img2;
    QFrame* pnl5;
    QLabel* albl2;
    QLineEdit* edt2;
    QPushButton* btn5;
    controls::TProgressWheel* prgw2;
    QFrame* pnl7;
    QLabel* lbl3;
    QPushButton* Connect;
    QListWidget* lst1;
    QListWidget* lst2;
    QPushButton* btn11;
    QFrame* pnl6;
    QPushButton* btn6;
    QPushButton* btn7;
    QPushButton* btn8;
};

// Lays out the online panel in window as it stands at start, hidden.
OnlinePanel layoutOnlinePanel(QWidget* window);

} // namespace kestrova::app
