// The online backup: the archive, the retention of older online backups, the uploads.
#include "kestrova/app/BackupRestore.h"

#include "kestrova/app/MessageDialog.h"
#include "kestrova/app/PanelTexts.h"
#include "kestrova/app/TransferShare.h"
#include "kestrova/archive/ArchiveName.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/StatusFile.h"
#include "kestrova/cloud/AccountExpired.h"
#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/cloud/EncryptedUpload.h"
#include "kestrova/cloud/FileSize.h"
#include "kestrova/cloud/OnlineName.h"
#include "kestrova/cloud/Retention.h"
#include "kestrova/cloud/StoredUpload.h"
#include "kestrova/cloud/TransferStop.h"
#include "kestrova/controls/ProgressWheel.h"
#include "kestrova/crypto/AgeStream.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/ThreadPriority.h"
#include "kestrova/platform/WholeNumber.h"

#include <QLabel>
#include <QPushButton>

#include <exception>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

void TBackupRestore::osave() {
    saveOzip();
    // The service's own bound, told before any request: nothing of ours limits the size.
    const qint64 size = cloud::getfilesize(m_ozipname);
    if ((m_accountKey.encrypts() ? crypto::encryptedSize(size) : size) >
        m_requests.settings().largestUpload) {
        m_online.lbl3->setText(cloud::errortext::tooLargeForTheService());
        return;
    }
    const std::optional<QStringList> surplus = verifylimit();
    if (!surplus)
        return;
    try {
        createOfolder();
        if (!uploadOfile())
            return;
    } catch (const cloud::TransferStopped&) {
        // The window closes before both files are stored: the folder goes if it can in time, or
        // else counts as the oldest backup at the next retention.
        deleteOfolder(u'/' + cloud::onlineName(m_ozipname));
        throw;
    }
    // Only a stored backup may take the place of older ones, the oldest first.
    for (const QString& path : *surplus)
        deleteofile(path);
}

// The local backup's pipeline under a new name; of its milestones the wheel shows only one.
void TBackupRestore::saveOzip() {
    m_ozipname = archive::makezipname(m_basedir, m_environment.clock);
    const QString basedir = m_basedir;
    const QString archivePath = m_ozipname;
    const archive::BackupResult result = m_work.call([&] {
        platform::enterBackground(); // the worker ends with the backup
        return archive::buildBackup(basedir, archivePath, [this](archive::BackupMilestone step) {
            if (step == archive::BackupMilestone::ExtraFilesCollected)
                m_work.post([this] { m_local.prgw1->setPosition(16); });
        });
    });
    m_ozipLeftOut = qsizetype(result.leftOut.size());
}

std::optional<QStringList> TBackupRestore::verifylimit() {
    const std::optional<cloud::FolderListing> listing = listfolder();
    if (!listing)
        return std::nullopt;
    const int limit = platform::toWholeNumber(m_olimit);
    // The dates of the backups are asked of the service, one request each.
    const std::optional<QStringList> surplus =
        m_work.call([&] { return cloud::surplusBackups(m_requests, *listing, limit); });
    if (!surplus)
        m_online.lbl3->setText(u"Erreur, la liste des sauvegardes en ligne est illisible"_s);
    return surplus;
}

void TBackupRestore::createOfolder() {
    const QString name = cloud::onlineName(m_ozipname);
    m_work.run([&] { m_requests.createFolder(name); }); // an existing folder is no failure
}

// The one place where the answers of the uploads are judged: a file is stored when the service
// accepts it and answers with the content hash of the bytes sent, which proves that what it keeps
// is what was sent; a service that changed a byte is caught here. A raised error is shown and the
// other upload still runs; a refusal (300 to 499) shows nothing. A file that cannot be read, or a
// connection to the account that has expired, ends the backup at once. Whatever the failure, the
// folder made for the backup goes before the failure is shown: a half backup online would count as
// a backup and could never be restored. Only an expired connection sends nothing more: no request
// could pass without a token, and the folder counts as the oldest backup at the next retention.
bool TBackupRestore::uploadOfile() {
    const QString name = cloud::onlineName(m_ozipname);
    QStringList errors;
    const auto stored = [&](const QString& localFile, const QString& target) {
        platform::File(localFile, platform::File::Mode::Read).close();
        try {
            const TransferShare share(m_work, m_requests, *m_online.lbl3,
                                      u"Veuillez patienter, la sauvegarde est en cours ..."_s);
            return m_work.call([&] {
                const std::unique_ptr<cloud::UploadSource> source =
                    cloud::backupUploadSource(localFile, m_accountKey);
                const cloud::RestResponse& answer = m_requests.upload(
                    *source, u'/' + name + u'/' + cloud::onlineFileName(target, m_accountKey));
                return cloud::storedAsSent(answer, m_requests.sentContentHash());
            });
        } catch (const cloud::AccountExpired&) {
            throw;
        } catch (const platform::Error& error) {
            errors.append(u"erreur "_s + error.message());
            return false;
        }
    };
    bool bothStored = false;
    bool expired = false;
    std::exception_ptr ended;
    try {
        const bool archiveStored = stored(m_ozipname, name + u".zip"_s);
        const bool sidecarStored = stored(archive::sidecarPath(m_ozipname), name + u".zip.ini"_s);
        bothStored = archiveStored && sidecarStored;
    } catch (const cloud::AccountExpired&) {
        expired = true;
        ended = std::current_exception();
    } catch (const platform::Error&) {
        ended = std::current_exception();
    }
    if (!bothStored) {
        if (!expired)
            deleteOfolder(u'/' + name);
        for (const QString& error : std::as_const(errors))
            MessageDialog::message(this, error);
        if (ended)
            std::rethrow_exception(ended);
        // Connect stays enabled, so the user can try again.
        m_online.lbl3->setText(u"Erreur, la sauvegarde en ligne a échoué"_s);
        return false;
    }
    m_online.lbl3->setText(paneltexts::backupDone(m_ozipLeftOut, m_accountKey.encrypts()));
    writestatus(archive::completion::BackupDone);
    disable({m_online.Connect});
    return true;
}

void TBackupRestore::deleteofile(const QString& x) {
    m_work.run([&] { m_requests.deletePath(x); }); // a folder already gone is no failure
}

// A folder left behind counts as the oldest backup, so the next retention takes it.
void TBackupRestore::deleteOfolder(const QString& x) {
    try {
        m_work.run([&] { m_requests.deleteLeftover(x); });
    } catch (const platform::Error&) {
    } catch (const cloud::TransferStopped&) {
    }
}

} // namespace kestrova::app
