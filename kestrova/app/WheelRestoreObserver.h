#pragma once

#include "kestrova/app/BackgroundWork.h"
#include "kestrova/archive/ArchiveRestore.h"

namespace kestrova::controls {
class TProgressWheel;
} // namespace kestrova::controls

namespace kestrova::app {

// Follows a restore that runs on a worker thread on the local panel's wheel: 99 when the sidecar
// is found (for the local restore only), then each entry's progress. The wheel moves on the
// window's thread, through queued calls; the position is worked out on the worker, where the
// output path of the last event is kept.
class WheelRestoreObserver final : public archive::RestoreObserver {
public:
    enum class SidecarPosition : bool { hidden, shown };

    WheelRestoreObserver(const BackgroundWork& work, controls::TProgressWheel& wheel,
                         archive::ZipProgress& progress, SidecarPosition sidecar);

    void sidecarFound() override;
    void progress(const QString& fileName, const archive::TZipHeader& header,
                  qint64 position) override;

private:
    const BackgroundWork& m_work;
    controls::TProgressWheel& m_wheel;
    archive::ZipProgress& m_progress;
    SidecarPosition m_sidecar;
    LatestValue m_position;
};

} // namespace kestrova::app
