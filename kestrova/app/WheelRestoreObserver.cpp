#include "kestrova/app/WheelRestoreObserver.h"

#include "kestrova/controls/ProgressWheel.h"

namespace kestrova::app {

WheelRestoreObserver::WheelRestoreObserver(const BackgroundWork& work,
                                           controls::TProgressWheel& wheel,
                                           archive::ZipProgress& progress, SidecarPosition sidecar)
    : m_work(work), m_wheel(wheel), m_progress(progress), m_sidecar(sidecar),
      m_position(work, [&wheel](int position) { wheel.setPosition(position); }) {}

void WheelRestoreObserver::sidecarFound() {
    if (m_sidecar == SidecarPosition::shown)
        m_work.post([this] { m_wheel.setPosition(99); });
}

void WheelRestoreObserver::progress(const QString& fileName, const archive::TZipHeader& header,
                                    qint64 position) {
    m_position.set(m_progress.onEvent(fileName, header, position));
}

} // namespace kestrova::app
