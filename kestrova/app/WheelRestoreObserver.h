#pragma once

#include "kestrova/archive/ArchiveRestore.h"

#include <QString>

class QLabel;

namespace kestrova::controls {
class TProgressWheel;
} // namespace kestrova::controls

namespace kestrova::app {

// Follows a restore on the local panel's wheel: 99 when the sidecar is found (for the local
// restore only), then each entry's progress. At every progress report the window processes its
// pending events, so it repaints and answers while the entries are extracted. While the current
// data are saved the panel's status label says so; the wheel stays where it is.
class WheelRestoreObserver final : public archive::RestoreObserver {
public:
    enum class SidecarPosition : bool { hidden, shown };

    WheelRestoreObserver(controls::TProgressWheel& wheel, archive::ZipProgress& progress,
                         SidecarPosition sidecar, QLabel& status);

    void sidecarFound() override;
    void safetyCopyStarted() override;
    void safetyCopyDone() override;
    void progress(const QString& fileName, const archive::TZipHeader& header,
                  qint64 position) override;

private:
    controls::TProgressWheel& m_wheel;
    archive::ZipProgress& m_progress;
    SidecarPosition m_sidecar;
    QLabel& m_status;
    QString m_statusBefore;
};

} // namespace kestrova::app
