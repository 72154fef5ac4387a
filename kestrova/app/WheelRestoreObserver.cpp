/*
 * Turns the events of a restore into changes of a wheel and a status label. Single changes are
 * posted through m_work, while the frequent positions go through m_position.
 */
#include "kestrova/app/WheelRestoreObserver.h"

#include "kestrova/controls/ProgressWheel.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

WheelRestoreObserver::WheelRestoreObserver(const BackgroundWork& work,
                                           controls::TProgressWheel& wheel,
                                           archive::ZipProgress& progress, OnSidecarFound sidecar,
                                           QLabel& status)
    : m_work(work), m_wheel(wheel), m_progress(progress), m_sidecar(sidecar), m_status(status),
      m_position(work, [&wheel](int position) { wheel.setPosition(position); }) {}

void WheelRestoreObserver::sidecarFound() {
    // Comes before the digest is compared, so 99 does not mean that the archive was accepted.
    if (m_sidecar == OnSidecarFound::wheelTo99)
        m_work.post([this] { m_wheel.setPosition(99); });
}

// The window keeps painting during the copy: the user sees why the restore has not started yet.
void WheelRestoreObserver::safetyCopyStarted() {
    m_work.post([this] {
        // Read inside the posted call, so the label and m_statusBefore are touched on one thread
        // and need no lock.
        m_statusBefore = m_status.text();
        m_status.setText(u"Copie de sécurité des données actuelles ..."_s);
    });
}

void WheelRestoreObserver::safetyCopyDone() {
    m_work.post([this] { m_status.setText(m_statusBefore); });
}

void WheelRestoreObserver::progress(const QString& fileName, const archive::TZipHeader& header,
                                    qint64 position) {
    // The first event of a new file name gives 0; later, position 50 of 200 bytes gives 25.
    m_position.set(m_progress.onEvent(fileName, header, position));
}

} // namespace kestrova::app
