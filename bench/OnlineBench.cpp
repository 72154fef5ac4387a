// Online round-trip benchmark: an archive and its sidecar up to the storage-service emulator on
// loopback and back down file by file, proven and moved into the backup folder, as the online
// panel does it; against curl (upload in one request, the folder downloaded as a ZIP archive) and
// Info-ZIP "unzip" on the same files, and against curl alone (upload, then each file downloaded).
// The archive is random bytes, as incompressible as a real archive's Deflate data.
// Our round trip runs once more encrypted to a key (age), and so does the window's. Printed
// against curl: the round trip against curl's upload plus its download of the archive alone, our
// upload and its proof against curl's upload in one request and against curl sending the same
// chunks through an upload session (ours must use one past 150 MiB), our download and its proof
// against curl's; encrypted against clear; peak memory beside. Each run starts with the page cache
// written back, so that none pays for the writes of the one before.
// Usage: kestrova-online-bench [work folder] [size in MB] [--past-4gb]; prints figures, asserts
// nothing. --past-4gb adds one run of an archive of 4,400 MB (past 4 GiB and past the 4 GB a file
// that the folder download takes; the emulator's folder limits are raised for the peers' run).
// The emulator serves the RPC and content routes on two ports, as the service does on two hosts.
// The round trip runs in a child process ("--round-trip ...") so that its peak memory is its own
// and is measured exactly as curl's is; it runs once at a tenth of the size as well, so the
// figures show whether memory follows the archive's size. The window's own online backup and
// restore of a generated data tree, and of 50,000 small files, run in a child as well
// ("--window-round-trip ..."), which prints the longest time the window's event loop did not run.
#include "BenchTools.h"
#include "DataTreeGenerator.h"
#include "LoopGap.h"

#include "ServiceEmulator.h"

#include "kestrova/app/ApplicationSetup.h"
#include "kestrova/app/BackupRestore.h"
#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/DownloadedBackup.h"
#include "kestrova/cloud/EncryptedUpload.h"
#include "kestrova/cloud/StoredUpload.h"
#include "kestrova/crypto/AgeKeys.h"
#include "kestrova/platform/Error.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::bench::Measured;
using kestrova::bench::runTool;

namespace {

constexpr qint64 MB = 1000 * 1000;
constexpr qint64 SmallFiles = 50000;

// The archive, written in 1 MiB blocks, and its sidecar.
void writeArchive(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the archive");
    QRandomGenerator generator{42};
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    file.close();
    QFile sidecar(path + u".ini"_s);
    if (!sidecar.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the sidecar");
    sidecar.write(kestrova::archive::maskchars(kestrova::archive::md5Hex(path)).toUtf8());
    sidecar.close();
    // The write-back of the new file must not share the disk with the runs measured next.
    runTool(u"sync"_s, {}, QFileInfo(path).path());
}

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// The child: the calls of an online backup's uploads and of an online restore's download and
// unpacking, into base. Prints its phases; exit code 0 when every call was accepted.
int roundTrip(const QStringList& args) {
    const QString rpcUrl = args[2];
    const QString contentUrl = args[3];
    const QString caFile = args[4];
    const QString token = args[5];
    const QString archive = args[6];
    const QString base = args[7];
    // A key of its own for an encrypted round trip: the files go up and come down in age's format.
    const kestrova::cloud::AccountKey key =
        args[8] == u"age"_s ? kestrova::cloud::AccountKey(kestrova::crypto::AgeIdentity::generate())
                            : kestrova::cloud::AccountKey();
    kestrova::cloud::ServiceSettings settings;
    settings.rpcUrl = rpcUrl;
    settings.contentUrl = contentUrl;
    settings.transport.caFile = caFile;
    kestrova::cloud::CloudRequests requests(settings);
    requests.authorize(token);
    const QString name = QFileInfo(archive).completeBaseName();
    try {
        QElapsedTimer timer;
        timer.start();
        requests.createFolder(name);
        const auto stored = [&](const QString& local, const QString& target) {
            const std::unique_ptr<kestrova::cloud::UploadSource> source =
                kestrova::cloud::backupUploadSource(local, key);
            const kestrova::cloud::RestResponse& answer = requests.upload(
                *source, u'/' + name + u'/' + kestrova::cloud::onlineFileName(target, key));
            return kestrova::cloud::storedAsSent(answer, requests.sentContentHash());
        };
        const bool archiveStored = stored(archive, name + u".zip"_s);
        const bool sidecarStored = stored(archive + u".ini"_s, name + u".zip.ini"_s);
        const double up = seconds(timer);
        if (!archiveStored || !sidecarStored) {
            std::printf("  not stored: %d, %d: %s\n", archiveStored, sidecarStored,
                        requests.rstrspns1().rawBytes().left(300).constData());
            return 1;
        }
        timer.restart();
        const kestrova::cloud::BackupDownload outcome =
            kestrova::cloud::downloadBackup(requests, base, name, key);
        const double down = seconds(timer);
        if (outcome != kestrova::cloud::BackupDownload::Whole) {
            std::printf("  download not proven: %d\n", int(outcome));
            return 1;
        }
        timer.restart();
        kestrova::cloud::takeDownloadedBackup(base, name);
        const double move = seconds(timer);
        std::printf("  phases: upload and proof %.2f s, download and proof %.2f s, moves %.2f s\n",
                    up, down, move);
        return 0;
    } catch (const kestrova::platform::Error& error) {
        std::printf("  failed: %s\n", qPrintable(error.message()));
        return 2;
    }
}

// Empties the account's root and the base folder between runs, and writes back what is pending:
// the emulator and the downloads write to the page cache, and a run that starts while hundreds of
// MB of the one before are written back has its own writes held to the disk's pace.
void resetBetweenRuns(const QString& storage, const QString& base) {
    QDir(storage).removeRecursively();
    QDir().mkpath(storage);
    QDir(base).removeRecursively();
    QDir().mkpath(base + u"/backup"_s);
    runTool(u"sync"_s, {}, base);
}

bool sameFiles(const QString& a, const QString& b) {
    return kestrova::archive::md5Hex(a) == kestrova::archive::md5Hex(b);
}

// Our round trip of the archive, checked afterwards: exit code 3 when it did not come back
// identical.
Measured ourRoundTrip(kestrova::testing::ServiceEmulator& service, const QString& archive,
                      const QString& base, const QString& work, bool encrypted = false) {
    resetBetweenRuns(service.storage(), base);
    Measured measured =
        runTool(QCoreApplication::applicationFilePath(),
                {u"--round-trip"_s, service.rpcUrl(), service.contentUrl(), service.caFile(),
                 service.token(), archive, base, encrypted ? u"age"_s : u"plain"_s},
                work);
    if (measured.exitCode == 0 &&
        !sameFiles(base + u"/backup/"_s + QFileInfo(archive).fileName(), archive))
        measured.exitCode = 3;
    return measured;
}

// The peer tools on the same files: curl sends the archive in one request (the emulator's limit
// raised for it), then either downloads the folder, which unzip unpacks, or downloads the archive
// alone with the single-file download.
struct PeerRun {
    Measured up;
    Measured down;
    Measured unzip;
    Measured downFile;
    Measured upSession; // the same chunks through an upload session, as ours goes up
    bool identical = false;

    double seconds() const { return up.seconds + down.seconds + unzip.seconds; }
    double filewiseSeconds() const { return up.seconds + downFile.seconds; }
    bool ok() const {
        return up.exitCode == 0 && down.exitCode == 0 && unzip.exitCode == 0 &&
               downFile.exitCode == 0 && upSession.exitCode == 0 && identical;
    }
};

// The archive cut into files of the chunks ours sends through an upload session, in folder.
QStringList cutIntoChunks(const QString& archive, const QString& folder) {
    const qint64 chunk = kestrova::cloud::ServiceSettings().uploadChunkSize;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QStringList chunks;
    QFile whole(archive);
    if (!whole.open(QIODevice::ReadOnly))
        qFatal("cannot read the archive");
    for (int i = 0; !whole.atEnd(); ++i) {
        chunks.append(folder + u"/part-"_s + QString::number(i));
        QFile part(chunks.last());
        if (!part.open(QIODevice::WriteOnly) || part.write(whole.read(chunk)) < 0)
            qFatal("cannot write a chunk");
    }
    return chunks;
}

// curl sends the archive through an upload session in the chunks ours sends: the start with the
// first chunk, then one run that appends the others and finishes on the same connection.
Measured curlSessionUpload(kestrova::testing::ServiceEmulator& service, const QStringList& chunks,
                           const QString& target, const QStringList& common, const QString& work) {
    const QString route = service.contentUrl() + u"/2/files/upload_session/"_s;
    Measured started =
        runTool(u"curl"_s,
                common + QStringList{u"-T"_s, chunks.first(), u"-H"_s,
                                     u"Dropbox-API-Arg: {\"close\":false}"_s, route + u"start"_s},
                work);
    const QString session =
        QJsonDocument::fromJson(started.output).object().value("session_id"_L1).toString();
    QStringList rest;
    qint64 offset = QFileInfo(chunks.first()).size();
    const auto cursor = [&] {
        return u"{\"session_id\":\"%1\",\"offset\":%2}"_s.arg(session).arg(offset);
    };
    for (const QString& part : chunks.mid(1)) {
        rest << common
             << QStringList{u"-T"_s,
                            part,
                            u"-H"_s,
                            u"Dropbox-API-Arg: {\"cursor\":%1,\"close\":false}"_s.arg(cursor()),
                            u"-o"_s,
                            u"/dev/null"_s,
                            route + u"append_v2"_s,
                            u"--next"_s};
        offset += QFileInfo(part).size();
    }
    rest << common
         << QStringList{u"-H"_s,
                        u"Dropbox-API-Arg: {\"cursor\":%1,\"commit\":{\"path\":\"%2\","
                        "\"mode\":\"add\"}}"_s.arg(cursor(), target),
                        u"--data-binary"_s,
                        QString(),
                        u"-o"_s,
                        u"/dev/null"_s,
                        route + u"finish"_s};
    const Measured finished = runTool(u"curl"_s, rest, work);
    Measured both = finished;
    both.seconds = started.seconds + finished.seconds;
    both.peakKiB = std::max(started.peakKiB, finished.peakKiB);
    both.exitCode = session.isEmpty() ? 1 : std::max(started.exitCode, finished.exitCode);
    return both;
}

PeerRun peerRoundTrip(kestrova::testing::ServiceEmulator& service, const QString& archive,
                      const QStringList& chunks, const QString& base, const QString& work) {
    resetBetweenRuns(service.storage(), base);
    service.setSingleUploadLimit(2 * QFileInfo(archive).size());
    const QString name = QFileInfo(archive).completeBaseName();
    const QStringList common{u"-sS"_s,      u"-f"_s,
                             u"-X"_s,       u"POST"_s,
                             u"--cacert"_s, service.caFile(),
                             u"-H"_s,       u"Authorization: Bearer "_s + service.token(),
                             u"-H"_s,       u"Content-Type: application/octet-stream"_s};
    const QString downloaded = work + u"/curl-download.zip"_s;
    PeerRun run;
    // Each upload starts as ours does, right after a reset.
    const QString sessionTarget = u"/%1/%1 session.zip"_s.arg(name);
    run.upSession = curlSessionUpload(service, chunks, sessionTarget, common, work);
    const bool sessionStored = sameFiles(service.storage() + sessionTarget, archive);
    resetBetweenRuns(service.storage(), base);
    run.up = runTool(u"curl"_s,
                     common + QStringList{u"-T"_s, archive, u"-H"_s,
                                          u"Dropbox-API-Arg: {\"path\":\"/%1/%1.zip\"}"_s.arg(name),
                                          u"-o"_s, u"/dev/null"_s,
                                          service.contentUrl() + u"/2/files/upload"_s},
                     work);
    run.down = runTool(
        u"curl"_s,
        common + QStringList{u"-H"_s, u"Dropbox-API-Arg: {\"path\":\"/%1\"}"_s.arg(name), u"-o"_s,
                             downloaded, service.contentUrl() + u"/2/files/download_zip"_s},
        work);
    run.unzip =
        runTool(u"unzip"_s, {u"-o"_s, u"-q"_s, downloaded, u"-d"_s, base + u"/unzipped"_s}, work);
    run.identical = sessionStored &&
                    sameFiles(base + u"/unzipped/"_s + name + u'/' + name + u".zip"_s, archive);
    QFile::remove(downloaded);
    QDir(base + u"/unzipped"_s).removeRecursively();
    run.downFile = runTool(
        u"curl"_s,
        common + QStringList{u"-H"_s, u"Dropbox-API-Arg: {\"path\":\"/%1/%1.zip\"}"_s.arg(name),
                             u"-o"_s, downloaded, service.contentUrl() + u"/2/files/download"_s},
        work);
    run.identical = run.identical && sameFiles(downloaded, archive);
    QFile::remove(downloaded);
    service.setSingleUploadLimit(kestrova::cloud::ServiceSettings().singleUploadLimit);
    return run;
}

// The child: the window's online backup of base, then its online restore, as clicks. Prints the
// time and the longest time the window's event loop did not run.
int windowRoundTrip(int argc, char** argv, const QStringList& args) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kestrova::app::setUpApplication(); // as the program does
    kestrova::app::WindowEnvironment environment;
    environment.basedir = args[5];
    environment.service.rpcUrl = args[2];
    environment.service.contentUrl = args[3];
    environment.service.transport.caFile = args[4];
    kestrova::app::TBackupRestore window(environment);
    window.show();
    const auto button = [&](const QString& name) {
        return window.findChild<QPushButton*>(name);
    };
    auto* lbl3 = window.findChild<QLabel*>(u"lbl3"_s);
    kestrova::bench::LoopGap gap;
    QElapsedTimer timer;
    timer.start();
    gap.start();
    button(u"btn6"_s)->click();
    button(u"Connect"_s)->click();
    const QString backedUp = lbl3->text();
    const long backupPeak = kestrova::bench::peakKiB(RUSAGE_SELF);
    button(u"btn7"_s)->click();
    button(u"Connect"_s)->click();
    window.findChild<QListWidget*>(u"lst1"_s)->setCurrentRow(0);
    button(u"btn11"_s)->click();
    gap.stop();
    std::printf("  window: online backup then restore %.2f s (\"%s\", then \"%s\"), longest time "
                "without its event loop %.0f ms (ticks of %d ms); peak memory once backed up %ld "
                "KiB\n",
                seconds(timer), qPrintable(backedUp), qPrintable(lbl3->text()), gap.longestMs(),
                kestrova::bench::LoopGap::TickMs, backupPeak);
    return 0;
}

// The window's round trip of a generated data tree of megabytes, or of 50,000 small files when
// megabytes is 0.
Measured windowRoundTrip(kestrova::testing::ServiceEmulator& service, const QString& work,
                         qint64 megabytes, bool encrypted) {
    const QString base = work + u"/mirovel-window"_s;
    QDir(base).removeRecursively();
    QDir(service.storage()).removeRecursively();
    QDir().mkpath(service.storage());
    QDir().mkpath(base + u"/backup"_s);
    if (megabytes > 0)
        kestrova::bench::generateDataTree(base, megabytes << 20);
    else
        kestrova::bench::generateSmallFilesTree(base, SmallFiles);
    QFile account(base + u"/mvcloud.lic"_s);
    if (!account.open(QIODevice::WriteOnly))
        qFatal("cannot write the cloud account file");
    kestrova::cloud::CloudAccount cloudAccount{service.token(), u"5"_s};
    if (encrypted)
        cloudAccount.key = kestrova::cloud::AccountKey(kestrova::crypto::AgeIdentity::generate());
    account.write(kestrova::cloud::formatCloudAccount(cloudAccount));
    account.close();
    runTool(u"sync"_s, {}, work);
    const Measured measured = runTool(
        QCoreApplication::applicationFilePath(),
        {u"--window-round-trip"_s, service.rpcUrl(), service.contentUrl(), service.caFile(), base},
        work);
    QDir(base).removeRecursively();
    return measured;
}

// Our round trip and the peers' on one archive of size bytes, the best of rounds each.
// The phases our round trip's child prints, in seconds.
struct Phases {
    double up = 1e9;
    double down = 1e9;
};

Phases phasesOf(const QByteArray& output) {
    static const QRegularExpression pattern(
        u"upload and proof ([0-9.]+) s, download and proof ([0-9.]+) s"_s);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

// Our round trips and the peers', the best of rounds for each figure on its own, as other work
// on the machine only ever slows a run down.
struct RoundTrips {
    Measured ours{1e9, 0, 0, {}};
    Phases ourPhases;
    PeerRun peer;
    bool ok = false;
};

void keepFaster(Measured& best, const Measured& run) {
    if (run.seconds < best.seconds)
        best = run;
}

// Our round trip alone, clear or encrypted, the best of rounds.
RoundTrips ourBest(kestrova::testing::ServiceEmulator& service, const QString& archive,
                   const QString& base, const QString& work, bool encrypted, int rounds) {
    RoundTrips best;
    for (int round = 0; round < rounds; ++round) {
        const Measured a = ourRoundTrip(service, archive, base, work, encrypted);
        if (a.exitCode != 0) {
            std::printf("our round trip failed: %d (%s)\n", a.exitCode, a.output.constData());
            return best;
        }
        keepFaster(best.ours, a);
        const Phases phases = phasesOf(a.output);
        best.ourPhases.up = std::min(best.ourPhases.up, phases.up);
        best.ourPhases.down = std::min(best.ourPhases.down, phases.down);
    }
    best.ok = true;
    return best;
}

RoundTrips compare(kestrova::testing::ServiceEmulator& service, const QString& work,
                   const QString& base, qint64 size, int rounds) {
    const QString archive = work + u"/MvBcK bench.zip"_s;
    const QString chunkFolder = work + u"/chunks"_s;
    writeArchive(archive, size);
    const QStringList chunks = cutIntoChunks(archive, chunkFolder);
    RoundTrips best;
    for (Measured* peer : {&best.peer.up, &best.peer.down, &best.peer.unzip, &best.peer.downFile,
                           &best.peer.upSession})
        peer->seconds = 1e9;
    // Taken alternately, so that a slower spell of the machine falls on both.
    for (int round = 0; round < rounds; ++round) {
        const RoundTrips a = ourBest(service, archive, base, work, false, 1);
        const PeerRun b = peerRoundTrip(service, archive, chunks, base, work);
        if (!a.ok || !b.ok()) {
            std::printf("a round trip failed: curl and unzip %d %d %d %d %d, identical %d\n",
                        b.up.exitCode, b.down.exitCode, b.unzip.exitCode, b.downFile.exitCode,
                        b.upSession.exitCode, b.identical);
            QFile::remove(archive);
            QFile::remove(archive + u".ini"_s);
            QDir(chunkFolder).removeRecursively();
            return best;
        }
        keepFaster(best.ours, a.ours);
        best.ourPhases.up = std::min(best.ourPhases.up, a.ourPhases.up);
        best.ourPhases.down = std::min(best.ourPhases.down, a.ourPhases.down);
        keepFaster(best.peer.up, b.up);
        keepFaster(best.peer.down, b.down);
        keepFaster(best.peer.unzip, b.unzip);
        keepFaster(best.peer.downFile, b.downFile);
        keepFaster(best.peer.upSession, b.upSession);
    }
    resetBetweenRuns(service.storage(), base);
    QFile::remove(archive);
    QFile::remove(archive + u".ini"_s);
    QDir(chunkFolder).removeRecursively();
    best.ok = true;
    return best;
}

void report(const RoundTrips& run, qint64 size) {
    const PeerRun& peer = run.peer;
    std::printf("%.0f MB, incompressible:\n", double(size) / 1e6);
    std::printf("  ours (createFolder, upload, sidecar upload, each proven; sidecar and archive "
                "downloaded to disk, each proven; moves), checked identical: %.2f s, peak memory "
                "%ld KiB\n%s",
                run.ours.seconds, run.ours.peakKiB, run.ours.output.constData());
    std::printf("  curl -T (one request) + curl download_zip + unzip -o, checked identical: %.2f s "
                "= up %.2f s (peak %ld KiB) + down %.2f s (peak %ld KiB) + unzip %.2f s (peak %ld "
                "KiB)\n",
                peer.seconds(), peer.up.seconds, peer.up.peakKiB, peer.down.seconds,
                peer.down.peakKiB, peer.unzip.seconds, peer.unzip.peakKiB);
    std::printf("  curl -T + curl download of the archive alone: %.2f s (down %.2f s, peak %ld "
                "KiB)\n",
                peer.filewiseSeconds(), peer.downFile.seconds, peer.downFile.peakKiB);
    std::printf("  curl through an upload session of the same chunks as ours: %.2f s (peak %ld "
                "KiB)\n",
                peer.upSession.seconds, peer.upSession.peakKiB);
    std::printf("  ratio ours / (curl + curl + unzip): %.2f; ours / (curl + curl): %.2f\n",
                run.ours.seconds / peer.seconds(), run.ours.seconds / peer.filewiseSeconds());
    std::printf("  against curl: round trip %.2f (goal 1.2); upload and proof %.2f s / %.2f s = "
                "%.2f (goal 1.2), against curl's session of the same chunks %.2f; download and "
                "proof %.2f s / %.2f s = %.2f (goal 1.2); peak memory ours %ld KiB, curl's %ld "
                "KiB\n",
                run.ours.seconds / peer.filewiseSeconds(), run.ourPhases.up, peer.up.seconds,
                run.ourPhases.up / peer.up.seconds, run.ourPhases.up / peer.upSession.seconds,
                run.ourPhases.down, peer.downFile.seconds,
                run.ourPhases.down / peer.downFile.seconds, run.ours.peakKiB,
                std::max(peer.up.peakKiB, peer.downFile.peakKiB));
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.size() == 6 && args[1] == u"--window-round-trip"_s)
        return windowRoundTrip(argc, argv, args);
    QCoreApplication app(argc, argv);
    if (args.size() == 9 && args[1] == u"--round-trip"_s)
        return roundTrip(args);

    const bool past4GB = args.removeAll(u"--past-4gb"_s) > 0;
    const kestrova::bench::BenchArguments options(args);
    const QString work = options.work();
    const qint64 megabytes = options.megabytes();
    QDir().mkpath(work);
    const QString base = work + u"/mirovel"_s;

    kestrova::testing::ServiceEmulator service;
    // The folder comes back stored, not deflated again: the emulator's own compression in Python
    // would be most of what is measured.
    service.command({{u"cmd"_s, u"set"_s}, {u"zip_method"_s, u"stored"_s}});
    const kestrova::cloud::ServiceSettings defaults;
    std::printf("single-upload limit %lld MiB, session chunk %lld MiB\n",
                defaults.singleUploadLimit / kestrova::cloud::MiB,
                defaults.uploadChunkSize / kestrova::cloud::MiB);

    const qint64 smallSize = megabytes * MB / 10;
    const QString small = work + u"/MvBcK bench small.zip"_s;
    writeArchive(small, smallSize);
    const Measured ourSmall = ourRoundTrip(service, small, base, work);
    QFile::remove(small);
    QFile::remove(small + u".ini"_s);

    const qint64 size = megabytes * MB;
    const RoundTrips usual = compare(service, work, base, size, 3);
    if (!usual.ok)
        return 1;
    report(usual, size);
    std::printf("  ours at %.0f MB: %.2f s, peak memory %ld KiB\n%s", double(smallSize) / 1e6,
                ourSmall.seconds, ourSmall.peakKiB, ourSmall.output.constData());
    {
        const QString archive = work + u"/MvBcK bench.zip"_s;
        writeArchive(archive, size);
        const RoundTrips encrypted = ourBest(service, archive, base, work, true, 2);
        QFile::remove(archive);
        QFile::remove(archive + u".ini"_s);
        std::printf("  ours encrypted to a key (age), checked identical: %s%.2f s, peak memory %ld "
                    "KiB; ratio to ours in clear %.2f (goal 1.15); upload and proof %.2f of the "
                    "clear one's, download and proof %.2f\n%s",
                    encrypted.ok ? "" : "FAILED ", encrypted.ours.seconds, encrypted.ours.peakKiB,
                    encrypted.ours.seconds / usual.ours.seconds,
                    encrypted.ourPhases.up / usual.ourPhases.up,
                    encrypted.ourPhases.down / usual.ourPhases.down,
                    encrypted.ours.output.constData());
    }
    std::printf("  our peak memory at %.0f MB / at %.0f MB: %.2f (chunk %lld MiB)\n",
                double(size) / 1e6, double(smallSize) / 1e6,
                double(usual.ours.peakKiB) / double(ourSmall.peakKiB),
                defaults.uploadChunkSize / kestrova::cloud::MiB);
    if (past4GB) {
        // The folder download refuses a file of 4 GB or more: raised for the peers only.
        service.command({{u"cmd"_s, u"set"_s},
                         {u"zip_file_limit"_s, qint64(1) << 40},
                         {u"zip_folder_limit"_s, qint64(1) << 40}});
        const qint64 large = 4400 * MB;
        const RoundTrips past = compare(service, work, base, large, 1);
        if (!past.ok)
            return 1;
        report(past, large);
        std::printf("  our peak memory at %.0f MB / at %.0f MB: %.2f\n", double(large) / 1e6,
                    double(size) / 1e6, double(past.ours.peakKiB) / double(usual.ours.peakKiB));
    }
    for (const bool encrypted : {false, true}) {
        const Measured window = windowRoundTrip(service, work, megabytes / 3, encrypted);
        std::printf("the window's online backup and restore of a %lld MB data tree%s, peak memory "
                    "%ld KiB:\n%s",
                    megabytes / 3, encrypted ? " encrypted to a key" : "", window.peakKiB,
                    window.output.constData());
    }
    // Memory that follows the number of entries (names, the central directory) shows here.
    const Measured window = windowRoundTrip(service, work, 0, false);
    std::printf("the window's online backup and restore of %lld small files, peak memory %ld "
                "KiB:\n%s",
                SmallFiles, window.peakKiB, window.output.constData());
    return 0;
}
