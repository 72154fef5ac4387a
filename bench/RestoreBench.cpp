// Restore benchmark: our restore (sidecar check, extraction, fix-ups, the flush) against Info-ZIP "unzip -o"
// on the same backup archive of a generated data tree, each into a fresh folder. The safety copy
// that a restore makes of the current data first is timed apart on a tree of the same size, then
// added: what the user waits for is the copy and the extraction.
// Usage: kestrova-restore-bench [work folder] [size in MB] [--small-files]; prints figures,
// asserts nothing.
// The restore itself runs in a child process ("--restore BASE ARCHIVE", "--safety-copy BASE") so
// that its peak memory is its own and is measured exactly as unzip's is.
#include "BenchTools.h"
#include "DataTreeGenerator.h"

#include "kestrova/archive/ArchiveRestore.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/SafetyCopy.h"
#include "kestrova/platform/Durability.h"
#include "kestrova/platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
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

// The decision and the extraction, without the safety copy; then, as a restore does before it
// says done, every restored file flushed to the disk.
int restoreOnly(const QString& base, const QString& archive) {
    WheelObserver observer;
    const QString sidecar = kestrova::archive::sidecarPath(archive);
    try {
        if (!kestrova::archive::acceptPair(archive, sidecar, observer))
            return 1;
        kestrova::archive::extractDataTree(base, archive, sidecar, observer);
        kestrova::platform::flushFileSystemOf(base);
        return 0;
    } catch (const kestrova::platform::Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }
}

int safetyCopyOnly(const QString& base) {
    try {
        kestrova::archive::saveCurrentData(base, kestrova::archive::systemClock);
        return 0;
    } catch (const kestrova::platform::Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }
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
    Measured ours{1e9, 0, 0, {}};
    Measured unzip{1e9, 0, 0, {}};
    TreeSize oursTree;
    TreeSize unzipTree;
    for (int round = 0; round < 2; ++round) {
        const QString ourTarget = work + u"/restored-by-us"_s;
        const QString unzipTarget = work + u"/restored-by-unzip"_s;
        QDir(ourTarget).removeRecursively();
        QDir(unzipTarget).removeRecursively();
        QDir().mkpath(ourTarget);
        QDir().mkpath(unzipTarget);

        const Measured a = runTool(QCoreApplication::applicationFilePath(),
                                   {u"--restore"_s, ourTarget, archive}, work);
        const Measured b =
            runTool(u"unzip"_s, {u"-o"_s, u"-q"_s, archive, u"-d"_s, unzipTarget}, work);
        if (a.exitCode != 0 || b.exitCode != 0) {
            std::printf("a restore failed: ours %d, unzip %d\n", a.exitCode, b.exitCode);
            return 1;
        }
        if (a.seconds < ours.seconds)
            ours = a;
        if (b.seconds < unzip.seconds)
            unzip = b;
        oursTree = sizeOf(ourTarget);
        unzipTree = sizeOf(unzipTarget);
        QDir(ourTarget).removeRecursively();
        QDir(unzipTarget).removeRecursively();
    }
    const Measured md5 = runTool(u"md5sum"_s, {archive}, work);
    // The data tree the archive was made from stands for the current data a restore saves first.
    const Measured safety =
        runTool(QCoreApplication::applicationFilePath(), {u"--safety-copy"_s, source}, work);
    if (safety.exitCode != 0) {
        std::printf("the safety copy failed: %d\n", safety.exitCode);
        return 1;
    }

    std::printf("ours (sidecar check + extraction + fix-ups + flush to the disk): %.2f s, peak memory %ld KiB, "
                "%lld files, %.1f MB\n",
                ours.seconds, ours.peakKiB, oursTree.files, double(oursTree.bytes) / 1e6);
    std::printf("unzip -o: %.2f s, peak memory %ld KiB, %lld files, %.1f MB; md5sum of the "
                "archive %.2f s\n",
                unzip.seconds, unzip.peakKiB, unzipTree.files, double(unzipTree.bytes) / 1e6,
                md5.seconds);
    std::printf("ratio ours / unzip: %.2f (ours / (unzip + md5sum): %.2f)\n",
                ours.seconds / unzip.seconds, ours.seconds / (unzip.seconds + md5.seconds));
    std::printf("safety copy of the current data, made before the extraction: %.2f s, peak memory "
                "%ld KiB\n",
                safety.seconds, safety.peakKiB);
    const double whole = safety.seconds + ours.seconds;
    std::printf(
        "restore as the user waits for it (safety copy + extraction): %.2f + %.2f = %.2f s; "
        "ratio to unzip -o: extraction %.2f, copy + extraction %.2f\n",
        safety.seconds, ours.seconds, whole, ours.seconds / unzip.seconds, whole / unzip.seconds);
    return 0;
}
