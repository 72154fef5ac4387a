// Backup benchmark: our pipeline against Info-ZIP "zip -r -6" and md5sum on the same generated data
// tree, the mixed one of a given size or 50,000 small text files ("--small-files").
// Usage: kestrova-backup-bench [work folder] [size in MB] [--small-files] [--settle]; prints
// figures, asserts nothing. Our backup runs in child processes, the best of three at each
// priority, so that its peak memory and processor time are its own: "--core BASE ARCHIVE" builds
// the archive as the core does and prints its phases ("--core-normal-priority": the same, its
// threads left at normal priority); "--window BASE" runs the window's "Sauvegarder" and prints the
// longest time its event loop did not run.
#include "BenchTools.h"
#include "DataTreeGenerator.h"
#include "LoopGap.h"

#include "kestrova/app/ApplicationSetup.h"
#include "kestrova/app/BackupRestore.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/ZipWriter.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/Processors.h"
#include "kestrova/platform/ThreadPriority.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::BackupMilestone;
using kestrova::bench::Best;
using kestrova::bench::Measured;
using kestrova::bench::runTool;

namespace {

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// The core's build, its phases timed by its own reports. In the background, the calling thread is
// lowered too, as the window's worker is: the archive's writer and its digest then run at the
// priority of the threads that feed them.
int coreBackup(const QString& base, const QString& archive, bool background) {
    if (background)
        kestrova::platform::enterBackground();
    QElapsedTimer timer;
    timer.start();
    double copied = 0;
    double lastCopy = 0;
    double compressed = 0;
    double collected = 0;
    double added = 0;
    double digested = 0;
    kestrova::archive::BackupOptions options;
    options.background = background;
    options.beforeFileCopy = [&](const QString&) {
        lastCopy = seconds(timer);
    };
    options.compressed = [&](qint64 done, qint64) {
        if (done == 0 && copied == 0)
            copied = seconds(timer);
        compressed = seconds(timer);
    };
    try {
        kestrova::archive::buildBackup(
            base, archive,
            [&](BackupMilestone step) {
                if (step == BackupMilestone::ExtraFilesCollected)
                    collected = seconds(timer);
                else if (step == BackupMilestone::ExtraFilesAdded)
                    added = seconds(timer);
                else if (step == BackupMilestone::DigestComputed)
                    digested = seconds(timer);
            },
            options);
    } catch (const kestrova::platform::Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }
    // The staging copy and the compression run side by side: the copy's last file tells when the
    // copy ended.
    std::printf(
        "  phases: listing %.2f s, staging copy and compression %.2f s (the copy's last file "
        "at %.2f s), staging deleted %.2f s, settings files %.2f s, digest %.2f s\n",
        copied, compressed - copied, lastCopy, collected - compressed, added - collected,
        digested - added);
    return 0;
}

// The window's own backup, as a click on "Mode Sauvegarde" then "Sauvegarder".
int windowBackup(int argc, char** argv, const QString& base) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kestrova::app::setUpApplication(); // as the program does
    kestrova::app::WindowEnvironment environment;
    environment.basedir = base;
    kestrova::app::TBackupRestore window(environment);
    window.show();
    window.findChild<QPushButton*>(u"btn2"_s)->click();
    kestrova::bench::LoopGap gap;
    QElapsedTimer timer;
    timer.start();
    gap.start();
    window.findChild<QPushButton*>(u"btn4"_s)->click();
    gap.stop();
    std::printf("  window: %.2f s, longest time without its event loop %.0f ms (ticks of %d ms)\n",
                seconds(timer), gap.longestMs(), kestrova::bench::LoopGap::TickMs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.size() == 4 && args[1] == u"--core"_s)
        return coreBackup(args[2], args[3], true);
    if (args.size() == 4 && args[1] == u"--core-normal-priority"_s)
        return coreBackup(args[2], args[3], false);
    if (args.size() == 3 && args[1] == u"--window"_s)
        return windowBackup(argc, argv, args[2]);

    QCoreApplication app(argc, argv);
    const kestrova::bench::BenchArguments options(args);
    const QString work = options.work();
    const QString base = work + u"/mirovel"_s;
    QDir(base).removeRecursively();
    QDir().mkpath(base + u"/backup"_s);
    const auto tree = options.smallFiles()
                          ? kestrova::bench::generateSmallFilesTree(base, 50000)
                          : kestrova::bench::generateDataTree(base, options.megabytes() << 20);
    std::printf("data tree: %lld files, %.1f MB (%s, %.0f %% of the bytes already compressed)\n",
                tree.files, double(tree.bytes) / 1e6,
                options.smallFiles() ? "small files" : "mixed",
                100.0 * double(tree.compressedBytes) / double(tree.bytes));
    runTool(u"sync"_s, {}, work); // the tree's write-back must not share the disk with the runs
    if (options.settles())
        kestrova::bench::settle(work);

    // The best of three, taken alternately: a run of a second or less varies with what the disk
    // is doing, and the two priorities must meet the same moments.
    const QString ours = base + u"/backup/ours.zip"_s;
    Best background;
    Best normalPriority;
    qint64 ourSize = 0;
    for (int round = 0; round < 3; ++round) {
        background.take(
            runTool(QCoreApplication::applicationFilePath(), {u"--core"_s, base, ours}, work));
        ourSize = QFileInfo(ours).size();
        QFile::remove(ours);
        QFile::remove(ours + u".ini"_s);
        normalPriority.take(runTool(QCoreApplication::applicationFilePath(),
                                    {u"--core-normal-priority"_s, base, ours}, work));
        QFile::remove(ours);
        QFile::remove(ours + u".ini"_s);
    }
    const Measured& core = background.best;
    const Measured& normal = normalPriority.best;
    const Measured window =
        runTool(QCoreApplication::applicationFilePath(), {u"--window"_s, base}, work);

    const QString theirs = work + u"/zip.zip"_s;
    QFile::remove(theirs);
    const Measured zip = runTool(u"zip"_s,
                                 {u"-r"_s, u"-6"_s, u"-q"_s, theirs, u"Logs"_s, u"Transfert"_s,
                                  u"Patients"_s, u"Mvmtn"_s, u"destinataire.inf"_s, u"index.inf"_s,
                                  u"patient.inf"_s, u"utilisateur.inf"_s},
                                 base);
    const Measured md5 = runTool(u"md5sum"_s, {theirs}, base);
    if (background.failed || normalPriority.failed || window.exitCode != 0 || zip.exitCode != 0) {
        std::printf("a run failed: ours %d %d, window %d, zip %d\n", background.failed,
                    normalPriority.failed, window.exitCode, zip.exitCode);
        return 1;
    }

    std::printf("ours (copy + archive + checksum): %.2f s, archive %.1f MB, peak memory %ld KiB, "
                "processor %.2f s on %d workers for %d usable processors (%.2f cores busy on "
                "average)\n%s",
                core.seconds, double(ourSize) / 1e6, core.peakKiB, core.cpuSeconds,
                kestrova::archive::ZipWriter::defaultWorkers(),
                kestrova::platform::usableProcessors(), core.cpuSeconds / core.seconds,
                core.output.constData());
    std::printf("ours with the pipeline at the caller's priority: %.2f s, peak memory %ld KiB, "
                "processor %.2f s (background / normal priority: %.2f)\n",
                normal.seconds, normal.peakKiB, normal.cpuSeconds, core.seconds / normal.seconds);
    std::printf("%s  window peak memory %ld KiB (%.1f MiB)\n", window.output.constData(),
                window.peakKiB, double(window.peakKiB) / 1024.0);
    const qint64 theirSize = QFileInfo(theirs).size();
    std::printf("zip -r -6: %.2f s, archive %.1f MB, peak memory %ld KiB; md5sum %.2f s\n",
                zip.seconds, double(theirSize) / 1e6, zip.peakKiB, md5.seconds);
    std::printf("archive sizes: ours %lld bytes, zip's %lld bytes (ours / zip's: %.4f)\n", ourSize,
                theirSize, double(ourSize) / double(theirSize));
    std::printf("ratio ours / zip: %.2f (ours / (zip + md5sum): %.2f; at normal priority %.2f)\n",
                core.seconds / zip.seconds, core.seconds / (zip.seconds + md5.seconds),
                normal.seconds / (zip.seconds + md5.seconds));
    return 0;
}
