#include "kestrova/app/WheelRestoreObserver.h"

#include "kestrova/controls/ProgressWheel.h"

#include <QCoreApplication>

namespace kestrova::app {

WheelRestoreObserver::WheelRestoreObserver(controls::TProgressWheel& wheel,
                                           archive::ZipProgress& progress, SidecarPosition sidecar)
    : m_wheel(wheel), m_progress(progress), m_sidecar(sidecar) {}

void WheelRestoreObserver::sidecarFound() {
    if (m_sidecar == SidecarPosition::shown)
        m_wheel.setPosition(99);
}

void WheelRestoreObserver::progress(const QString& fileName, const archive::TZipHeader& header,
                                    qint64 position) {
    m_wheel.setPosition(m_progress.onEvent(fileName, header, position));
    QCoreApplication::processEvents();
}

} // namespace kestrova::app
