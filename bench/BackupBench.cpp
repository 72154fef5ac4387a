// Backup benchmark: our pipeline against Info-ZIP "zip -r -6" on the same generated data tree.
// Usage: kestrova-backup-bench [work folder] [size in MB]; prints figures, asserts nothing.
#include "BenchTools.h"
#include "DataTreeGenerator.h"

#include "kestrova/archive/BackupBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::bench::Measured;
using kestrova::bench::peakKiB;
using kestrova::bench::runTool;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const kestrova::bench::BenchArguments options(args);
    const QString work = options.work();
    const qint64 megabytes = options.megabytes();
    const QString base = work + u"/mirovel"_s;
    QDir(base).removeRecursively();
    QDir().mkpath(base + u"/backup"_s);

    const auto tree = kestrova::bench::generateDataTree(base, megabytes * 1024 * 1024);
    std::printf("data tree: %lld files, %.1f MB\n", tree.files, double(tree.bytes) / 1e6);
    const long generatorPeak = peakKiB(RUSAGE_SELF);

    const QString ours = base + u"/backup/ours.zip"_s;
    QElapsedTimer timer;
    timer.start();
    kestrova::archive::buildBackup(base, ours, [](kestrova::archive::BackupMilestone) {});
    const double ourSeconds = double(timer.nsecsElapsed()) / 1e9;
    const long ourPeak = peakKiB(RUSAGE_SELF);

    const QString theirs = work + u"/zip.zip"_s;
    QFile::remove(theirs);
    const Measured zip = runTool(u"zip"_s,
                                 {u"-r"_s, u"-6"_s, u"-q"_s, theirs, u"Logs"_s, u"Transfert"_s,
                                  u"Patients"_s, u"Mvmtn"_s, u"destinataire.inf"_s, u"index.inf"_s,
                                  u"patient.inf"_s, u"utilisateur.inf"_s},
                                 base);
    const Measured md5 = runTool(u"md5sum"_s, {theirs}, base);

    std::printf("ours (copy + archive + checksum): %.2f s, archive %.1f MB, peak memory %ld KiB"
                " (generator alone %ld KiB)\n",
                ourSeconds, double(QFileInfo(ours).size()) / 1e6, ourPeak, generatorPeak);
    std::printf("zip -r -6: %.2f s, archive %.1f MB, peak memory %ld KiB; md5sum %.2f s\n",
                zip.seconds, double(QFileInfo(theirs).size()) / 1e6, zip.peakKiB, md5.seconds);
    std::printf("ratio ours / zip: %.2f (ours / (zip + md5sum): %.2f)\n", ourSeconds / zip.seconds,
                ourSeconds / (zip.seconds + md5.seconds));
    return 0;
}
