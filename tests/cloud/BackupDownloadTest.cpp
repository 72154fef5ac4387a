#include "kestrova/cloud/DownloadedBackup.h"

#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/crypto/AgeEncryptingReader.h"

#include "ServiceEmulator.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace kestrova::cloud;
using kestrova::crypto::AgeIdentity;
using kestrova::testing::randomBytes;
using kestrova::testing::readFile;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::writeFile;
using Part = ServiceEmulator::Part;

namespace {

constexpr qint64 ArchiveSize = 300000;
const QString Name = u"MvBcK 04-12-2026 10-00-00"_s;

// A backup folder online, in clear or encrypted, and its download into a base folder: the
// archive comes down streamed, written and decrypted while it arrives.
class StreamedBackup : public testing::Test {
protected:
    ServiceEmulator m_service;
    std::optional<CloudRequests> m_requests;
    const AgeIdentity m_identity = AgeIdentity::generate();
    const QByteArray m_archive = randomBytes(ArchiveSize);

    void SetUp() override {
        ServiceSettings settings = m_service.settings();
        settings.transport.responseTimeout = 1000ms;
        m_requests.emplace(settings);
        m_requests->authorize(m_service.token());
    }

    QString base() const { return QDir(m_service.scratch()).filePath(u"mirovel"_s); }
    QString downloaded(const QString& file) const {
        return downloadFolder(base(), Name) + u'/' + file;
    }

    void storeBackup(bool encrypted) {
        const QString folder = m_service.storage() + u'/' + Name;
        QDir().mkpath(folder);
        const QString archive = folder + u'/' + Name + u".zip"_s;
        writeFile(archive, m_archive);
        writeFile(archive + u".ini"_s, "the sidecar");
        if (!encrypted)
            return;
        for (const QString& file : {archive, QString(archive + u".ini"_s)}) {
            kestrova::crypto::encryptAgeFile(file, file + u".age"_s, m_identity.recipient());
            QFile::remove(file);
        }
    }
};

// The downloads before the archive's: the sidecar's, and in an encrypted folder first the
// sidecar in clear that it does not hold.
int downloadsBefore(bool encrypted) {
    return encrypted ? 2 : 1;
}

// A cut past their end leaves the downloads before the archive's whole, so the fault queued after
// them meets the archive.
void beforeTheArchive(ServiceEmulator& service, bool encrypted) {
    service.cutNext(u"files/download"_s, Part::Answer, 1 << 30, 0, downloadsBefore(encrypted));
}

} // namespace

// A break resumes, a restart from the first byte passes over what came already, and an answer
// that is not the file stored is refused, with no archive left behind: in clear and encrypted
// alike, whatever the decryption met on the way.
TEST_F(StreamedBackup, TheArchiveComesDownStreamedResumedAndProvenOrNotAtAll) {
    const struct {
        const char* what;
        std::function<void(ServiceEmulator&, bool encrypted)> fault;
        BackupDownload outcome;
        int downloads; // requests for the archive
    } cases[] = {
        {"unbroken", [](ServiceEmulator&, bool) {}, BackupDownload::Whole, 1},
        {"cut half-way, resumed",
         [](ServiceEmulator& s, bool encrypted) {
             beforeTheArchive(s, encrypted);
             s.cutNext(u"files/download"_s, Part::Answer, ArchiveSize / 2);
         },
         BackupDownload::Whole, 2},
        {"cut, then answered whole from the first byte",
         [](ServiceEmulator& s, bool encrypted) {
             beforeTheArchive(s, encrypted);
             s.cutNext(u"files/download"_s, Part::Answer, ArchiveSize / 2);
             s.answerWholeNext();
         },
         BackupDownload::Whole, 2},
        {"garbled on the way",
         [](ServiceEmulator& s, bool encrypted) {
             beforeTheArchive(s, encrypted);
             s.garbleNextDownload();
         },
         BackupDownload::Unproven, 1},
    };
    for (const bool encrypted : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (encrypted ? ", encrypted" : ", in clear"));
            QDir(m_service.storage() + u'/' + Name).removeRecursively();
            QDir(base()).removeRecursively();
            storeBackup(encrypted);
            m_service.clearRequests();
            c.fault(m_service, encrypted);
            const AccountKey key = encrypted ? AccountKey(m_identity) : AccountKey();
            EXPECT_EQ(downloadBackup(*m_requests, base(), Name, key), c.outcome);
            const QString archive = downloaded(Name + u".zip"_s);
            if (c.outcome == BackupDownload::Whole) {
                EXPECT_EQ(readFile(archive), m_archive);
                EXPECT_EQ(readFile(archive + u".ini"_s), "the sidecar");
            } else {
                EXPECT_FALSE(QFileInfo::exists(archive));
            }
            EXPECT_FALSE(QFileInfo::exists(archive + u".age"_s));
            const auto requests = m_service.requests();
            EXPECT_EQ(std::count_if(requests.cbegin(), requests.cend(),
                                    [](const auto& r) { return r.path == "/2/files/download"; }),
                      downloadsBefore(encrypted) + c.downloads);
        }
    }
}

// A decryption that fails part-way leaves nothing of what it wrote, though the transfer itself
// was proven.
TEST_F(StreamedBackup, AnEncryptedArchiveThatDoesNotDecryptLeavesNoArchive) {
    storeBackup(true);
    const QString online = m_service.storage() + u'/' + Name + u'/' + Name + u".zip.age"_s;
    QByteArray sealed = readFile(online);
    sealed[sealed.size() - 100] = char(sealed[sealed.size() - 100] ^ 1);
    writeFile(online, sealed);
    EXPECT_EQ(downloadBackup(*m_requests, base(), Name, AccountKey(m_identity)),
              BackupDownload::Altered);
    EXPECT_FALSE(QFileInfo::exists(downloaded(Name + u".zip"_s)));
}
