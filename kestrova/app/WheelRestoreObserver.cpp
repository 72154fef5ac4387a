#include "kestrova/app/WheelRestoreObserver.h"

#include "kestrova/controls/ProgressWheel.h"

#include <QCoreApplication>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

WheelRestoreObserver::WheelRestoreObserver(controls::TProgressWheel& wheel,
                                           archive::ZipProgress& progress, SidecarPosition sidecar,
                                           QLabel& status)
    : m_wheel(wheel), m_progress(progress), m_sidecar(sidecar), m_status(status) {}

void WheelRestoreObserver::sidecarFound() {
    if (m_sidecar == SidecarPosition::shown)
        m_wheel.setPosition(99);
}

// The copy processes no events, as a backup does; the label is painted at once all the same, so
// the user sees why the restore has not started yet.
void WheelRestoreObserver::safetyCopyStarted() {
    m_statusBefore = m_status.text();
    m_status.setText(u"Copie de sécurité des données actuelles ..."_s);
    m_status.repaint();
}

void WheelRestoreObserver::safetyCopyDone() {
    m_status.setText(m_statusBefore);
}

void WheelRestoreObserver::progress(const QString& fileName, const archive::TZipHeader& header,
                                    qint64 position) {
    m_wheel.setPosition(m_progress.onEvent(fileName, header, position));
    QCoreApplication::processEvents();
}

} // namespace kestrova::app
