// Makes one backup of a Mirovel folder and says where the archive and its sidecar are.
#include "kestrova/archive/ArchiveName.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <clocale>
#include <cstdio>

// The folder backed up is the one that holds the program, whatever the current directory is.
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    const QString base = QCoreApplication::applicationDirPath();
    // mkdir also returns false when the folder is already there, so its result does not stop a
    // second run.
    QDir(base).mkdir(QStringLiteral("backup"));
    const QString archive = kestrova::archive::makezipname(base);
    try {
        // The milestones are of no use here, so the callback does nothing.
        kestrova::archive::buildBackup(base, archive, [](kestrova::archive::BackupMilestone) {});
    } catch (const kestrova::platform::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // The size is read from the disk, which is possible only once buildBackup has returned.
    std::printf("Archive : %s (%lld octets)\nSomme de contrôle : %s\n", qPrintable(archive),
                QFileInfo(archive).size(), qPrintable(kestrova::archive::sidecarPath(archive)));
    return 0;
}
