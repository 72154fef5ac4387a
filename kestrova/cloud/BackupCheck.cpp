#include "kestrova/cloud/BackupCheck.h"

#include "kestrova/archive/ArchiveCheck.h"
#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/OnlineName.h"
#include "kestrova/cloud/StreamedDownload.h"
#include "kestrova/crypto/AgeDecryptor.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/NameLookup.h"
#include "kestrova/platform/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

namespace {

using Failure = BackupCheck::Failure;

// The first bytes of a sidecar, those a restore reads; the rest is dropped.
class SidecarStart {
public:
    void take(const char* data, qint64 size) {
        const qint64 room = archive::SidecarLineLimit - m_bytes.size();
        m_bytes.append(data, qsizetype(std::min(room, size)));
    }
    QString firstLine() const { return platform::firstLine(m_bytes); }

private:
    QByteArray m_bytes;
};

// A reader of the plaintext of an encrypted file: the sealed bytes go through the decryptor, the
// plaintext to use on a thread of its own. Without a key nothing is decrypted and the bytes are
// dropped; a failure of the decryptor ends the plaintext where it stands and is kept in failure.
PipedReading::Reader decrypting(const AccountKey& key, const PipedReading::Reader& use,
                                std::optional<crypto::AgeFailure>& failure) {
    return [&key, &use, &failure](const crypto::ReadSome& sealed) {
        if (!key.encrypts())
            return;
        PipedReading plain(StreamedBytes, use);
        try {
            crypto::decryptAge(
                sealed, [&](const char* data, qint64 size) { plain.write(data, size); },
                key.identity());
        } catch (const crypto::AgeDecryptionError& error) {
            failure = error.failure();
        }
        plain.finish();
    };
}

// One file of the online folder name, read as it comes down.
class OnlineFiles {
public:
    OnlineFiles(CloudRequests& requests, const QString& name, const AccountKey& key)
        : m_requests(requests), m_name(name), m_key(key) {}

    DownloadOutcome fetch(const QString& file, bool encrypted, const PipedReading::Reader& use) {
        m_ageFailure.reset();
        const QString path = u'/' + m_name + u'/' + file + (encrypted ? AgeSuffix : QStringView());
        return downloadStreamed(m_requests, path,
                                encrypted ? decrypting(m_key, use, m_ageFailure) : use);
    }

    // What the download of file came to, in result; false when it is not to be used.
    bool settle(DownloadOutcome outcome, const QString& file, BackupCheck& result) const {
        result.file = result.encrypted ? file + AgeSuffix : file;
        switch (outcome) {
        case DownloadOutcome::Proven:
            break;
        case DownloadOutcome::Missing:
            result.failure = Failure::Missing;
            return false;
        case DownloadOutcome::Refused:
            result.failure = m_requests.rstrspns3().statusCode() == 401 ? Failure::AccountRefused
                                                                        : Failure::Refused;
            return false;
        case DownloadOutcome::Unproven:
            result.failure = Failure::Unproven;
            return false;
        }
        if (result.encrypted && !m_key.encrypts())
            result.failure = Failure::NoKey;
        else if (m_ageFailure)
            result.failure =
                *m_ageFailure == crypto::AgeFailure::NoMatch ? Failure::WrongKey : Failure::Altered;
        return result.checked();
    }

private:
    CloudRequests& m_requests;
    QString m_name;
    const AccountKey& m_key;
    std::optional<crypto::AgeFailure> m_ageFailure;
};

// An archive read through: what its check found, and the MD5 of its bytes, taken on the reading
// thread while the check runs on a thread of its own, since each costs as much as the transfer.
struct ReadArchive {
    archive::ArchiveCheck check;
    QString md5;
};

ReadArchive readArchive(const crypto::ReadSome& read) {
    ReadArchive archive;
    archive::Md5 md5;
    PipedReading structure(StreamedBytes, [&](const crypto::ReadSome& piped) {
        archive.check = archive::checkArchive(piped);
    });
    readAll(read, [&](const char* data, qint64 size) {
        md5.add(QByteArrayView(data, qsizetype(size)));
        structure.write(data, size);
    });
    structure.finish();
    archive.md5 = md5.finish();
    return archive;
}

QDateTime serverModified(const QByteArray& metadata) {
    const QJsonObject file = QJsonDocument::fromJson(metadata).object();
    return QDateTime::fromString(file.value("server_modified"_L1).toString(), Qt::ISODate);
}

// The pair judged as a restore judges it: the sidecar first, then what reading the archive found.
void judge(BackupCheck& result, const ReadArchive& read, const QString& sidecarLine,
           const QString& sidecarFile) {
    const archive::ArchiveCheck& archive = read.check;
    result.archiveSize = archive.size;
    result.restoredFiles = archive.restoredFiles;
    result.dataFolderFiles = archive.dataFolderFiles;
    if (archive::maskchars(sidecarLine) != read.md5) {
        result.failure = Failure::SidecarMismatch;
        result.file = sidecarFile;
        return;
    }
    result.damagedEntry = archive.damagedEntry;
    switch (archive.outcome) {
    case archive::ArchiveCheck::Outcome::Sound:
        return;
    case archive::ArchiveCheck::Outcome::Damaged:
        result.failure = Failure::Damaged;
        return;
    case archive::ArchiveCheck::Outcome::EntryDamaged:
        result.failure = Failure::EntryDamaged;
        return;
    case archive::ArchiveCheck::Outcome::Unchecked:
        result.failure = Failure::Unchecked;
        return;
    }
}

} // namespace

BackupCheck checkOnlineBackup(CloudRequests& requests, const QString& name, const AccountKey& key) {
    BackupCheck result;
    const QString zipName = name + u".zip"_s;
    const QString iniName = zipName + u".ini"_s;
    OnlineFiles files(requests, name, key);

    // The sidecar first, as a restore fetches it: a missing file or a wrong key is found before
    // the archive's bytes travel.
    SidecarStart sidecar;
    const PipedReading::Reader takeSidecar = [&](const crypto::ReadSome& read) {
        readAll(read, [&](const char* data, qint64 size) { sidecar.take(data, size); });
    };
    DownloadOutcome outcome = files.fetch(iniName, false, takeSidecar);
    if (outcome == DownloadOutcome::Missing) {
        outcome = files.fetch(iniName, true, takeSidecar);
        if (outcome == DownloadOutcome::Missing) {
            result.failure = Failure::Missing;
            result.file = iniName;
            return result;
        }
        result.encrypted = true;
    }
    if (!files.settle(outcome, iniName, result))
        return result;

    ReadArchive archive;
    const PipedReading::Reader takeArchive = [&](const crypto::ReadSome& read) {
        archive = readArchive(read);
    };
    if (!files.settle(files.fetch(zipName, result.encrypted, takeArchive), zipName, result))
        return result;
    result.stored = serverModified(requests.rstrspns3().header("Dropbox-API-Result"));
    judge(result, archive, sidecar.firstLine(), result.encrypted ? iniName + AgeSuffix : iniName);
    return result;
}

BackupCheck checkLocalBackup(const QString& archivePath) {
    BackupCheck result;
    const QFileInfo info(archivePath);
    const QString iniName = info.fileName() + u".ini"_s;
    const QString stored = platform::findNameIgnoringCase(info.path(), iniName);
    const QFileInfo sidecarInfo(info.dir().filePath(stored.isEmpty() ? iniName : stored));
    if (!sidecarInfo.isFile()) {
        result.failure = Failure::Missing;
        result.file = iniName;
        return result;
    }
    const QString sidecarLine =
        platform::readFirstLine(sidecarInfo.filePath(), archive::SidecarLineLimit);
    platform::File file(archivePath, platform::File::Mode::Read);
    const ReadArchive archive =
        readArchive([&](char* data, qint64 size) { return file.read(data, size); });
    result.stored = info.lastModified().toUTC();
    judge(result, archive, sidecarLine, sidecarInfo.fileName());
    return result;
}

} // namespace kestrova::cloud
