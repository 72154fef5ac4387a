// Restore-drill benchmark: "mvcloud-lic --check" of an online backup (its sidecar and archive
// downloaded, proven, decrypted when encrypted, the sidecar's MD5 and every entry's CRC-32
// checked as the bytes arrive) against a plain download of the same two files with curl, from
// the storage-service emulator on loopback. The backup is made by our own builder from a
// generated data tree whose archive is about the size asked for, and checked once in clear and
// once encrypted to a key (age).
// Usage: kestrova-check-bench [work folder] [archive size in MB]; prints figures, asserts nothing.
// The check runs in a child process ("--check-child ...") so that its peak memory is its own and
// is measured exactly as curl's is; the best of two rounds counts for each, alternately.
#include "BenchTools.h"
#include "DataTreeGenerator.h"

#include "MvcloudLic.h"
#include "ServiceEmulator.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/EncryptedUpload.h"
#include "kestrova/cloud/StoredUpload.h"
#include "kestrova/crypto/AgeKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using kestrova::bench::Measured;
using kestrova::bench::runTool;

namespace {

constexpr qint64 MB = 1000 * 1000;
const QString Name = u"MvBcK 28-12-2026 10-00-00"_s;

// The child: the check of the newest online backup of base, against the emulator.
int checkChild(const QStringList& args) {
    kestrova::cloud::ServiceSettings settings;
    settings.rpcUrl = args[2];
    settings.contentUrl = args[3];
    settings.transport.caFile = args[4];
    const kestrova::tools::Console console{
        [](const char*, kestrova::tools::Echo) { return QString(); },
        [](const QString& text) { std::printf("  %s\n", qPrintable(text)); },
        [](const QString& text) {
            std::printf("  %s\n", qPrintable(text));
        }};
    return kestrova::tools::runMvcloudLic(QStringList{u"--check"_s} + args.mid(5), settings,
                                          console);
}

// A backup of a generated tree whose archive is about size bytes: the tree is made once at a
// guess, then again at the size that ratio asks for.
QString makeBackup(const QString& work, qint64 size) {
    const QString source = work + u"/source"_s;
    const QString archive = work + u"/out/"_s + Name + u".zip"_s;
    QDir().mkpath(work + u"/out"_s);
    qint64 treeBytes = size * 3 / 2;
    for (int round = 0; round < 2; ++round) {
        QDir(source).removeRecursively();
        kestrova::bench::generateDataTree(source, treeBytes);
        kestrova::archive::buildBackup(source, archive, [](kestrova::archive::BackupMilestone) {});
        const qint64 made = QFileInfo(archive).size();
        if (qAbs(made - size) * 20 < size)
            break;
        treeBytes = qint64(double(treeBytes) * double(size) / double(made));
    }
    QDir(source).removeRecursively();
    return archive;
}

// Stores the pair online as an online backup sends it, encrypted to key when it encrypts.
bool putOnline(kestrova::testing::ServiceEmulator& service, const QString& archive,
               const kestrova::cloud::AccountKey& key) {
    QDir(service.storage() + u'/' + Name).removeRecursively();
    kestrova::cloud::CloudRequests requests(service.settings());
    requests.authorize(service.token());
    requests.createFolder(Name);
    for (const QString& file : QStringList{archive, archive + u".ini"_s}) {
        const auto source = kestrova::cloud::backupUploadSource(file, key);
        const QString target = kestrova::cloud::onlineFileName(QFileInfo(file).fileName(), key);
        if (!kestrova::cloud::storedAsSent(requests.upload(*source, u'/' + Name + u'/' + target),
                                           requests.sentContentHash()))
            return false;
    }
    return true;
}

// curl downloads each file of the folder to disk, one after the other.
Measured curlDownload(kestrova::testing::ServiceEmulator& service, const QString& work,
                      const QStringList& files) {
    Measured total;
    for (const QString& file : files) {
        const Measured one =
            runTool(u"curl"_s,
                    {u"-sS"_s, u"-f"_s, u"-X"_s, u"POST"_s, u"--cacert"_s, service.caFile(),
                     u"-H"_s, u"Authorization: Bearer "_s + service.token(), u"-H"_s,
                     u"Dropbox-API-Arg: {\"path\":\"/%1/%2\"}"_s.arg(Name, file), u"-o"_s,
                     work + u"/curl-download"_s, service.contentUrl() + u"/2/files/download"_s},
                    work);
        total.seconds += one.seconds;
        total.peakKiB = std::max(total.peakKiB, one.peakKiB);
        total.exitCode = std::max(total.exitCode, one.exitCode);
    }
    QFile::remove(work + u"/curl-download"_s);
    return total;
}

void compare(kestrova::testing::ServiceEmulator& service, const QString& work,
             const QString& archive, bool encrypted) {
    const QString base = work + u"/mirovel"_s;
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    kestrova::cloud::CloudAccount account{service.token(), u"5"_s};
    if (encrypted)
        account.key = kestrova::cloud::AccountKey(kestrova::crypto::AgeIdentity::generate());
    QFile file(base + u"/mvcloud.lic"_s);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the account file");
    file.write(kestrova::cloud::formatCloudAccount(account));
    file.close();
    if (!putOnline(service, archive, account.key)) {
        std::printf("the backup could not be stored\n");
        return;
    }
    const QString suffix = encrypted ? u".age"_s : QString();
    const QStringList files{Name + u".zip.ini"_s + suffix, Name + u".zip"_s + suffix};
    Measured newest;
    newest.seconds = 1e9;
    Measured named = newest;
    Measured peer = newest;
    const QStringList child{u"--check-child"_s, service.rpcUrl(), service.contentUrl(),
                            service.caFile(), base};
    for (int round = 0; round < 2; ++round) {
        const Measured a = runTool(QCoreApplication::applicationFilePath(), child, work);
        const Measured b =
            runTool(QCoreApplication::applicationFilePath(), child + QStringList{Name}, work);
        const Measured c = curlDownload(service, work, files);
        if (a.exitCode != 0 || b.exitCode != 0 || c.exitCode != 0) {
            std::printf("a run failed: checks %d %d (%s), curl %d\n", a.exitCode, b.exitCode,
                        a.output.constData(), c.exitCode);
            return;
        }
        if (a.seconds < newest.seconds)
            newest = a;
        if (b.seconds < named.seconds)
            named = b;
        if (c.seconds < peer.seconds)
            peer = c;
    }
    const qint64 stored = QFileInfo(service.storage() + u'/' + Name + u'/' + files[1]).size();
    std::printf("%s, archive of %.0f MB online (%.0f MB stored):\n",
                encrypted ? "encrypted to a key (age)" : "in clear",
                double(QFileInfo(archive).size()) / 1e6, double(stored) / 1e6);
    std::printf("%s", named.output.constData());
    std::printf("  mvcloud-lic --check FOLDER NAME (the same two files): %.2f s (cpu %.2f s), peak "
                "memory %ld KiB\n",
                named.seconds, named.cpuSeconds, named.peakKiB);
    std::printf("  mvcloud-lic --check FOLDER (the newest: a listing, then get_metadata of each "
                "archive, which the emulator answers by hashing the archive): %.2f s, peak memory "
                "%ld KiB\n",
                newest.seconds, newest.peakKiB);
    std::printf("  curl download of the two files to disk: %.2f s, peak memory %ld KiB\n",
                peer.seconds, peer.peakKiB);
    std::printf("  ratio check of NAME / download: %.2f; check of the newest / download: %.2f\n",
                named.seconds / peer.seconds, newest.seconds / peer.seconds);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 6 && args[1] == u"--check-child"_s)
        return checkChild(args);
    const kestrova::bench::BenchArguments options(args);
    const QString work = options.work();
    QDir().mkpath(work);
    const QString archive = makeBackup(work, options.megabytes() * MB);
    kestrova::testing::ServiceEmulator service;
    compare(service, work, archive, false);
    compare(service, work, archive, true);
    QDir(work + u"/out"_s).removeRecursively();
    QDir(work + u"/mirovel"_s).removeRecursively();
    return 0;
}
