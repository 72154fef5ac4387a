#pragma once

#include "kestrova/app/BackgroundWork.h"
#include "kestrova/archive/ArchiveRestore.h"

#include <QString>

class QLabel;

namespace kestrova::controls {
class TProgressWheel;
} // namespace kestrova::controls

namespace kestrova::app {

// Follows a restore that runs on a worker thread on the local panel's wheel: 99 when the sidecar
// is found (for the local restore only), then each entry's progress. While the current data are
// saved the panel's status label says so; the wheel stays where it is. The controls change on the
// window's thread, through queued calls; the position is worked out on the worker, where the
// output path of the last event is kept.
class WheelRestoreObserver final : public archive::RestoreObserver {
public:
    // What the wheel does when the sidecar is found.
    enum class OnSidecarFound : bool { wheelStays, wheelTo99 };

    WheelRestoreObserver(const BackgroundWork& work, controls::TProgressWheel& wheel,
                         archive::ZipProgress& progress, OnSidecarFound sidecar, QLabel& status);

    void sidecarFound() override;
    void safetyCopyStarted() override;
    void safetyCopyDone() override;
    void progress(const QString& fileName, const archive::TZipHeader& header,
                  qint64 position) override;

private:
    const BackgroundWork& m_work;
    controls::TProgressWheel& m_wheel;
    archive::ZipProgress& m_progress;
    OnSidecarFound m_sidecar;
    QLabel& m_status;
    QString m_statusBefore; // on the window's thread
    LatestValue m_position;
};

} // namespace kestrova::app
