#pragma once

#include "kestrova/archive/ArchiveRestore.h"

namespace kestrova::testing {

// Follows a restore and tells nothing.
class SilentRestoreObserver : public archive::RestoreObserver {
public:
    void sidecarFound() override {}
    void safetyCopyStarted() override {}
    void safetyCopyDone() override {}
    void progress(const QString&, const archive::TZipHeader&, qint64) override {}
};

} // namespace kestrova::testing
