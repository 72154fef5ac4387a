// Runs one backup or one restore as the window's work does, for a test that watches its system
// calls: "backup BASE ARCHIVE" (then the status digit 1), "restore BASE ARCHIVE" (then 2); and
// "check BASE ARCHIVE", exit code 0 when the archive and its sidecar are a pair a restore accepts.
#include "kestrova/archive/ArchiveRestore.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/StatusFile.h"
#include "kestrova/platform/Error.h"

#include "SilentRestoreObserver.h"

#include <QString>

#include <cstdio>

namespace {

using NoObserver = kestrova::testing::SilentRestoreObserver;

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString base = QString::fromLocal8Bit(argv[2]);
    const QString archive = QString::fromLocal8Bit(argv[3]);
    try {
        if (mode == QStringLiteral("backup")) {
            kestrova::archive::buildBackup(base, archive,
                                           [](kestrova::archive::BackupMilestone) {});
            kestrova::archive::writestatus(base, kestrova::archive::completion::BackupDone);
            return 0;
        }
        NoObserver observer;
        if (mode == QStringLiteral("check"))
            return kestrova::archive::acceptPair(archive, kestrova::archive::sidecarPath(archive),
                                                 observer)
                       ? 0
                       : 3;
        if (!kestrova::archive::restoreArchive(base, archive,
                                               kestrova::archive::sidecarPath(archive),
                                               kestrova::archive::systemClock, observer))
            return 3;
        kestrova::archive::writestatus(base, kestrova::archive::completion::RestoreDone);
        return 0;
    } catch (const kestrova::platform::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
