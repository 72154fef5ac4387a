#include "kestrova/app/BackupRestore.h"

#include "kestrova/app/ApplicationTitle.h"
#include "kestrova/app/DefaultErrorHandler.h"
#include "kestrova/app/FileDialog.h"
#include "kestrova/app/Fonts.h"
#include "kestrova/app/Picture.h"
#include "kestrova/app/WindowPlacement.h"
#include "kestrova/archive/StatusFile.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

namespace {

// The client area, designed at 96 dpi; Qt scales it with the screen.
constexpr QSize ClientSize(502, 181);

} // namespace

TBackupRestore::TBackupRestore(WindowEnvironment environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_environment(std::move(environment)), m_requests(m_environment.service) {
    setObjectName(u"BackupRestore"_s);
    setWindowTitle(applicationTitle());
    setWindowIcon(QIcon(u":/kestrova/kestrova.png"_s));
    fonts::loadTahoma();
    setFont(fonts::regular());
    setFixedSize(ClientSize);
    centreOnPrimaryScreen();

    m_local = layoutLocalPanel(this);
    m_online = layoutOnlinePanel(this);
    dlgOpen1 = new FileDialog(FileDialog::Kind::Open, u"dlgOpen1"_s, this);
    dlgSave1 = new FileDialog(FileDialog::Kind::Save, u"dlgSave1"_s, this);
    dlgSave1->setInitialDir(u"./"_s);

    connect(m_local.img1, &Picture::clicked, this, &TBackupRestore::img1Click);
    connect(m_online.img2, &Picture::clicked, this, &TBackupRestore::img2Click);
    connect(m_local.btn1, &QPushButton::clicked, this, &TBackupRestore::btn1Click);
    connect(m_local.btn2, &QPushButton::clicked, this, &TBackupRestore::btn2Click);
    connect(m_local.btn3, &QPushButton::clicked, this, &TBackupRestore::btn3Click);
    connect(m_local.btn4, &QPushButton::clicked, this, &TBackupRestore::btn4Click);
    connect(m_online.btn6, &QPushButton::clicked, this, &TBackupRestore::btn6Click);
    connect(m_online.btn7, &QPushButton::clicked, this, &TBackupRestore::btn7Click);
    connect(m_online.Connect, &QPushButton::clicked, this, &TBackupRestore::ConnectClick);
    // A click on an item, also on the one already selected, or a selection by the keyboard.
    connect(m_online.lst1, &QListWidget::itemClicked, this, &TBackupRestore::lst1Click);
    connect(m_online.lst1, &QListWidget::itemSelectionChanged, this, &TBackupRestore::lst1Click);
    connect(m_online.btn11, &QPushButton::clicked, this, &TBackupRestore::btn11Click);

    FormCreate();
}

TBackupRestore::~TBackupRestore() = default;

void TBackupRestore::writestatus(int code) {
    archive::writestatus(m_basedir, code);
}

void TBackupRestore::centreOnPrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    m_centredWithFrame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    move(centredFramePosition(size(), m_centredWithFrame, screen->availableGeometry()));
}

// The frame is known once the window exists on Windows, but only after the window manager has
// framed the shown window on X11: the window is centred again when its frame first shows, once,
// so that it never follows a move made by the user.
void TBackupRestore::centreWithTheFrameShown() {
    if (m_centredWithShownFrame || windowHandle() == nullptr ||
        windowHandle()->frameMargins() == m_centredWithFrame)
        return;
    m_centredWithShownFrame = true;
    centreOnPrimaryScreen();
}

void TBackupRestore::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    centreWithTheFrameShown();
}

void TBackupRestore::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible())
        centreWithTheFrameShown();
}

void TBackupRestore::closeEvent(QCloseEvent* event) {
    if (m_closeState == CloseState::Closing) {
        event->accept();
        return;
    }
    if (m_closeState == CloseState::Pending) {
        event->ignore();
        return;
    }
    bool written = false;
    guarded(this, [&] {
        FormClose();
        written = true;
    });
    if (!written) {
        event->ignore(); // the status file could not be written: the window stays open
        return;
    }
    if (m_busy) {
        m_closeState = CloseState::Pending;
        // Online work ends within seconds, whatever its transfer; local work goes to its end.
        if (m_onlineRunning)
            m_requests.stop();
        // Seen at once, and kept whatever the work reports until it ends and the window closes.
        QLabel* status = m_runningStatus;
        const auto notice = [status] {
            status->setText(u"Fermeture à la fin de l'opération en cours ..."_s);
        };
        notice();
        m_work.keepAfterReports(notice);
        event->ignore();
        return;
    }
    event->accept();
}

void TBackupRestore::FormClose() {
    writestatus(archive::completion::WindowClosed);
}

void TBackupRestore::img1Click() {
    m_local.grp1->setVisible(false);
    m_online.grp2->setVisible(true);
    raise();
    activateWindow();
}

void TBackupRestore::img2Click() {
    m_online.grp2->setVisible(false);
    m_local.grp1->setVisible(true);
}

void TBackupRestore::runArchiveOperation(QLabel* status, const std::function<void()>& operation) {
    if (m_busy)
        return;
    m_busy = true;
    m_runningStatus = status;
    guarded(this, operation);
    m_busy = false;
    if (m_closeState == CloseState::Pending) {
        m_closeState = CloseState::Closing;
        close();
    }
}

} // namespace kestrova::app
