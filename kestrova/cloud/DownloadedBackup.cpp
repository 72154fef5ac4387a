#include "kestrova/cloud/DownloadedBackup.h"

#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/PairPlacement.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/OnlineName.h"
#include "kestrova/cloud/StreamedDownload.h"
#include "kestrova/crypto/AgeDecryptor.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/NameLookup.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

QString onlineTempFolder(const QString& basedir) {
    return platform::resolveIgnoringCase(basedir, u"tempbck"_s);
}

QString downloadFolder(const QString& basedir, const QString& name) {
    return localPathOf(onlineTempFolder(basedir), name);
}

namespace {

BackupDownload fromOutcome(DownloadOutcome outcome) {
    switch (outcome) {
    case DownloadOutcome::Proven:
        return BackupDownload::Whole;
    case DownloadOutcome::Missing:
        return BackupDownload::Missing;
    case DownloadOutcome::Refused:
        return BackupDownload::Refused;
    case DownloadOutcome::Unproven:
        break;
    }
    return BackupDownload::Unproven;
}

// What each hand-over between the threads of an archive's download holds: a few of the
// transfer's pieces, enough for the threads to overlap, little against the memory of the window.
constexpr qint64 ArchiveHandOverBytes = MiB;

BackupDownload decryptionRefused(crypto::AgeFailure failure) {
    return failure == crypto::AgeFailure::NoMatch ? BackupDownload::WrongKey
                                                  : BackupDownload::Altered;
}

// The files of one online backup folder and where they come down.
class BackupFiles {
public:
    BackupFiles(CloudRequests& requests, const QString& folder, const QString& name)
        : m_requests(requests), m_folder(folder), m_name(name) {}

    // A sidecar, in clear or encrypted, is refused past the most a sidecar may be.
    DownloadOutcome fetch(const QString& file) {
        const bool sidecar = file.endsWith(u".ini"_s, Qt::CaseInsensitive) ||
                             file.endsWith(u".ini"_s + AgeSuffix, Qt::CaseInsensitive);
        return downloadProven(m_requests, online(file), local(file),
                              sidecar ? m_requests.settings().largestSidecar
                                      : std::numeric_limits<qint64>::max());
    }

    // The archive online as file comes down into the local archive, decrypted on its way with
    // key when there is one. Its bytes are written, decrypted and proven on threads of their own
    // while they arrive: the transfer's thread only receives, and no pass reads the file again.
    // The local file stays only when the download is proven and decrypted whole.
    BackupDownload fetchArchive(const QString& file, const QString& archive,
                                const AccountKey* key) {
        const QString path = local(archive);
        platform::File out(path, platform::File::Mode::CreateTruncate);
        auto removal = qScopeGuard([&] {
            try {
                out.close();
            } catch (const platform::Error&) {
                // The file goes whatever its close met.
            }
            QFile::remove(path);
        });
        const crypto::WriteAll write = [&](const char* data, qint64 size) {
            out.write(data, size);
        };
        std::optional<crypto::AgeFailure> refusal;
        const DownloadOutcome outcome = downloadStreamed(
            m_requests, online(file),
            [&](const crypto::ReadSome& read) {
                if (!key) {
                    readAll(read, write);
                    return;
                }
                try {
                    crypto::decryptAge(read, write, key->identity());
                } catch (const crypto::AgeDecryptionError& error) {
                    refusal = error.failure();
                }
            },
            ArchiveHandOverBytes);
        if (outcome != DownloadOutcome::Proven)
            return fromOutcome(outcome);
        if (refusal)
            return decryptionRefused(*refusal);
        out.close();
        removal.dismiss();
        return BackupDownload::Whole;
    }

    QString local(const QString& file) const { return localPathOf(m_folder, file); }

private:
    QString online(const QString& file) const { return u'/' + m_name + u'/' + file; }

    CloudRequests& m_requests;
    QString m_folder;
    QString m_name;
};

// The encrypted sidecar comes down whole and proven, then is decrypted beside it; the archive is
// decrypted as it comes down, so that tempbck never holds it twice.
BackupDownload downloadEncrypted(BackupFiles& files, const QString& zipName,
                                 const AccountKey& key) {
    const QString sidecar = zipName + u".ini"_s;
    const QString encrypted = sidecar + AgeSuffix;
    const DownloadOutcome outcome = files.fetch(encrypted);
    if (outcome != DownloadOutcome::Proven)
        return fromOutcome(outcome);
    if (!key.encrypts())
        return BackupDownload::NoKey;
    try {
        crypto::decryptAgeFile(files.local(encrypted), files.local(sidecar), key.identity());
    } catch (const crypto::AgeDecryptionError& error) {
        return decryptionRefused(error.failure());
    }
    QFile::remove(files.local(encrypted));
    return files.fetchArchive(zipName + AgeSuffix, zipName, &key);
}

} // namespace

BackupDownload downloadBackup(CloudRequests& requests, const QString& basedir, const QString& name,
                              const AccountKey& key) {
    const QString folder = downloadFolder(basedir, name);
    const QString zipName = name + u".zip"_s;
    const QStringList names{zipName + u".ini"_s, zipName};
    // Where the pair goes once down: checked before anything is made.
    const QString backup = platform::resolveIgnoringCase(basedir, u"backup"_s);
    for (const QString& file : names)
        localPathOf(backup, file);
    platform::createFolder(folder);
    BackupFiles files(requests, folder, name);
    // The sidecar comes first: a backup without it is found before the archive's bytes travel.
    const DownloadOutcome sidecar = files.fetch(names.first());
    if (sidecar == DownloadOutcome::Missing)
        return downloadEncrypted(files, zipName, key);
    if (sidecar != DownloadOutcome::Proven)
        return fromOutcome(sidecar);
    return files.fetchArchive(zipName, zipName, nullptr);
}

QString takeDownloadedBackup(const QString& basedir, const QString& name,
                             const archive::PlacementObserver& observer) {
    const QString folder = downloadFolder(basedir, name);
    const QString zipName = name + u".zip"_s;
    const QString backup = platform::resolveIgnoringCase(basedir, u"backup"_s);
    platform::createFolder(backup);
    const QString archive = folder + u'/' + zipName;
    const QString sidecar = archive::sidecarPath(archive);
    // An older copy spelt in other letters: the same file to Windows, which the rename replaces;
    // another beside it on Linux, which goes once the pair is in place.
    std::vector<std::pair<QString, QString>> otherSpellings; // the older one, the new one
    for (const QString& file : {zipName, archive::sidecarPath(zipName)}) {
        const QString older = platform::resolveIgnoringCase(backup, file);
        if (older != backup + u'/' + file && QFileInfo(older).isFile())
            otherSpellings.emplace_back(older, backup + u'/' + file);
    }
    // On the disk before either replaces anything: a crash leaves the old pair or the new one.
    archive::flushWrittenFile(archive);
    archive::flushWrittenFile(sidecar);
    archive::placePair(archive, sidecar, backup + u'/' + zipName, observer);
    for (const auto& [older, placed] : otherSpellings) {
        const auto olderFile = platform::fileIdentity(older);
        const auto placedFile = platform::fileIdentity(placed);
        if (olderFile && !(placedFile && placedFile->sameFileAs(*olderFile)))
            QFile::remove(older);
    }
    platform::deleteFolder(onlineTempFolder(basedir));
    return backup + u'/' + name;
}

// Runs when an exception leaves the scope too, and needs only the base folder, not the backup's
// name.
TempFolderRemoval::~TempFolderRemoval() {
    platform::deleteFolder(onlineTempFolder(m_basedir));
}

} // namespace kestrova::cloud
