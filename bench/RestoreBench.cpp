// Restore benchmark: our restore against Info-ZIP "unzip -o" on the same backup archive of a
// generated data tree. The extraction alone (what follows the safety copy and the sidecar check,
// which run side by side) and the sidecar check with the extraction go into a fresh folder, as
// unzip does; the whole restore as the user waits for it (safety copy beside the check, then the
// extraction) goes over a folder that holds the data tree, as unzip -o does then too.
// Usage: kestrova-restore-bench [work folder] [size in MB] [--small-files]; prints figures,
// asserts nothing.
// Our runs are child processes ("--extract", "--restore", "--whole" BASE ARCHIVE, "--safety-copy
// BASE") so that their peak memory is their own and is measured exactly as unzip's is.
#include "BenchTools.h"
#include "DataTreeGenerator.h"

#include "kestrova/archive/ArchiveRestore.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/SafetyCopy.h"
#include "kestrova/archive/ZipReader.h"
#include "kestrova/platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using kestrova::bench::Best;
using kestrova::bench::Measured;
using kestrova::bench::runTool;

namespace {

// Does what the window does with each event, short of painting.
class WheelObserver : public kestrova::archive::RestoreObserver {
public:
    void sidecarFound() override {}
    void safetyCopyStarted() override {}
    void safetyCopyDone() override {}
    void progress(const QString& fileName, const kestrova::archive::TZipHeader& header,
                  qint64 position) override {
        m_wheel = m_progress.onEvent(fileName, header, position);
    }

private:
    kestrova::archive::ZipProgress m_progress;
    int m_wheel = 0;
};

// A child's run: 0 done, 1 refused, 2 failed with the error shown.
int childRun(const std::function<bool()>& run) {
    try {
        return run() ? 0 : 1;
    } catch (const kestrova::platform::Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }
}

// The decision and the extraction, without the safety copy.
int restoreOnly(const QString& base, const QString& archive) {
    WheelObserver observer;
    const QString sidecar = kestrova::archive::sidecarPath(archive);
    return childRun([&] {
        if (!kestrova::archive::acceptPair(archive, sidecar, observer))
            return false;
        kestrova::archive::extractDataTree(base, archive, sidecar, observer);
        return true;
    });
}

// What follows the safety copy: the extraction and its fix-ups.
int extractOnly(const QString& base, const QString& archive) {
    WheelObserver observer;
    return childRun([&] {
        if (!kestrova::archive::ZipReader::isZipArchive(archive))
            return false;
        kestrova::archive::extractDataTree(base, archive, kestrova::archive::sidecarPath(archive),
                                           observer);
        return true;
    });
}

// The restore as the window runs it: the decision, the safety copy, the extraction, every
// restored file flushed to the disk.
int wholeRestore(const QString& base, const QString& archive) {
    WheelObserver observer;
    return childRun([&] {
        return bool(kestrova::archive::restoreArchive(base, archive,
                                                      kestrova::archive::sidecarPath(archive),
                                                      kestrova::archive::systemClock, observer));
    });
}

int safetyCopyOnly(const QString& base) {
    return childRun([&] {
        kestrova::archive::saveCurrentData(base, kestrova::archive::systemClock);
        return true;
    });
}

// The size of the newest safety copy in base's backup folder.
qint64 safetyCopySize(const QString& base) {
    const QFileInfoList copies =
        QDir(base + u"/backup"_s)
            .entryInfoList({u"MvBcK*.zip"_s, u"MvSecu*.zip"_s}, QDir::Files, QDir::Time);
    return copies.isEmpty() ? 0 : copies.first().size();
}

struct TreeSize {
    qint64 files = 0;
    qint64 bytes = 0;
};

TreeSize sizeOf(const QString& root) {
    TreeSize size;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        ++size.files;
        size.bytes += QFileInfo(it.next()).size();
    }
    return size;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"--restore"_s)
        return restoreOnly(args[2], args[3]);
    if (args.size() == 4 && args[1] == u"--extract"_s)
        return extractOnly(args[2], args[3]);
    if (args.size() == 4 && args[1] == u"--whole"_s)
        return wholeRestore(args[2], args[3]);
    if (args.size() == 3 && args[1] == u"--safety-copy"_s)
        return safetyCopyOnly(args[2]);

    const kestrova::bench::BenchArguments options(args);
    const QString work = options.work();
    const qint64 megabytes = options.megabytes();
    const QString source = work + u"/mirovel"_s;
    QDir(source).removeRecursively();
    QDir().mkpath(source + u"/backup"_s);
    const auto tree = options.smallFiles()
                          ? kestrova::bench::generateSmallFilesTree(source, 50000)
                          : kestrova::bench::generateDataTree(source, megabytes * 1024 * 1024);
    const QString archive = source + u"/backup/bench.zip"_s;
    kestrova::archive::buildBackup(source, archive, [](kestrova::archive::BackupMilestone) {});
    const QString theirs = work + u"/zip.zip"_s;
    QFile::remove(theirs);
    runTool(u"zip"_s,
            {u"-r"_s, u"-6"_s, u"-q"_s, theirs, u"Logs"_s, u"Transfert"_s, u"Patients"_s,
             u"Mvmtn"_s, u"destinataire.inf"_s, u"index.inf"_s, u"patient.inf"_s,
             u"utilisateur.inf"_s},
            source);
    const qint64 ourSize = QFileInfo(archive).size();
    const qint64 theirSize = QFileInfo(theirs).size();
    QFile::remove(theirs);
    std::printf("data tree: %lld files, %.1f MB (%.0f %% of the bytes already compressed); "
                "archive %lld bytes, zip -r -6's %lld bytes (ours / zip's: %.4f)\n",
                tree.files, double(tree.bytes) / 1e6,
                100.0 * double(tree.compressedBytes) / double(tree.bytes), ourSize, theirSize,
                double(ourSize) / double(theirSize));

    // Two rounds, taken alternately, each into a fresh folder; the best of each counts, as other
    // work on the machine only ever slows a run down.
    Best ours;
    Best extraction;
    Best unzip;
    Best whole;
    Best unzipOver;
    TreeSize oursTree;
    TreeSize unzipTree;
    const QString target = work + u"/restored"_s;
    const QStringList dataTree{u"Logs"_s,        u"Transfert"_s,        u"Patients"_s,
                               u"Mvmtn"_s,       u"destinataire.inf"_s, u"index.inf"_s,
                               u"patient.inf"_s, u"utilisateur.inf"_s};
    const auto fresh = [&](bool withData) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        if (withData) // the practice's current data, which the restore saves first
            runTool(u"cp"_s, QStringList{u"-a"_s} + dataTree + QStringList{target}, source);
        runTool(u"sync"_s, {}, work);
    };
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = 0; round < 2; ++round) {
        fresh(false);
        ours.take(runTool(self, {u"--restore"_s, target, archive}, work));
        oursTree = sizeOf(target);
        fresh(false);
        extraction.take(runTool(self, {u"--extract"_s, target, archive}, work));
        fresh(false);
        unzip.take(runTool(u"unzip"_s, {u"-o"_s, u"-q"_s, archive, u"-d"_s, target}, work));
        unzipTree = sizeOf(target);
        fresh(true);
        whole.take(runTool(self, {u"--whole"_s, target, archive}, work));
        fresh(true);
        unzipOver.take(runTool(u"unzip"_s, {u"-o"_s, u"-q"_s, archive, u"-d"_s, target}, work));
    }
    QDir(target).removeRecursively();
    for (const Best* run : {&ours, &extraction, &unzip, &whole, &unzipOver}) {
        if (run->failed) {
            std::printf("a restore failed\n");
            return 1;
        }
    }
    const Measured md5 = runTool(u"md5sum"_s, {archive}, work);
    // The data tree the archive was made from stands for the current data a restore saves first.
    const Measured safety = runTool(self, {u"--safety-copy"_s, source}, work);
    if (safety.exitCode != 0) {
        std::printf("the safety copy failed: %d\n", safety.exitCode);
        return 1;
    }

    std::printf("ours (sidecar check + extraction + fix-ups): %.2f s, peak memory %ld KiB, "
                "%lld files, %.1f MB\n",
                ours.best.seconds, ours.best.peakKiB, oursTree.files, double(oursTree.bytes) / 1e6);
    std::printf("ours, extraction + fix-ups (the check runs beside the safety copy): %.2f s, peak "
                "memory %ld KiB\n",
                extraction.best.seconds, extraction.best.peakKiB);
    std::printf("unzip -o: %.2f s, peak memory %ld KiB, %lld files, %.1f MB; md5sum of the "
                "archive %.2f s\n",
                unzip.best.seconds, unzip.best.peakKiB, unzipTree.files,
                double(unzipTree.bytes) / 1e6, md5.seconds);
    std::printf("ratio to unzip -o: extraction %.2f, sidecar check + extraction %.2f (/ (unzip + "
                "md5sum): %.2f)\n",
                extraction.best.seconds / unzip.best.seconds,
                ours.best.seconds / unzip.best.seconds,
                ours.best.seconds / (unzip.best.seconds + md5.seconds));
    std::printf("safety copy of the current data alone: %.2f s, peak memory %ld KiB, archive %lld "
                "bytes\n",
                safety.seconds, safety.peakKiB, safetyCopySize(source));
    const double sum = safety.seconds + extraction.best.seconds;
    std::printf(
        "safety copy alone + extraction alone: %.2f + %.2f = %.2f s; ratio to unzip -o into "
        "a fresh folder %.2f\n",
        safety.seconds, extraction.best.seconds, sum, sum / unzip.best.seconds);
    std::printf("restore as the user waits for it, over the current data (safety copy beside the "
                "check, then the extraction): %.2f s, peak memory %ld KiB; unzip -o over the same "
                "data %.2f s; ratio %.2f (to unzip -o into a fresh folder %.2f)\n",
                whole.best.seconds, whole.best.peakKiB, unzipOver.best.seconds,
                whole.best.seconds / unzipOver.best.seconds,
                whole.best.seconds / unzip.best.seconds);
    return 0;
}
