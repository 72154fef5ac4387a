// The online restore: the list of online backups, the download and the restore of one of them.
#include "kestrova/app/BackupRestore.h"

#include "kestrova/app/MessageDialog.h"
#include "kestrova/app/PanelTexts.h"
#include "kestrova/app/TransferShare.h"
#include "kestrova/app/WheelRestoreObserver.h"
#include "kestrova/archive/StatusFile.h"
#include "kestrova/cloud/AccountExpired.h"
#include "kestrova/cloud/DownloadedBackup.h"
#include "kestrova/cloud/EncryptedBackupText.h"
#include "kestrova/platform/Error.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <exception>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

namespace {

// What lbl3 shows when the download left no pair to restore (nothing came at all: absent).
QString downloadFailureText(std::optional<cloud::BackupDownload> outcome) {
    switch (outcome.value_or(cloud::BackupDownload::Unproven)) {
    case cloud::BackupDownload::Refused:
        return u"Erreur, la sauvegarde en ligne ne peut pas être téléchargée"_s;
    case cloud::BackupDownload::NoKey:
        return cloud::NoKeyInstalledText.toString();
    case cloud::BackupDownload::WrongKey:
        return cloud::decryptionFailureText(crypto::AgeFailure::NoMatch);
    case cloud::BackupDownload::Altered:
        return cloud::decryptionFailureText(crypto::AgeFailure::Payload);
    default:
        return paneltexts::invalidArchive();
    }
}

} // namespace

void TBackupRestore::list_files() {
    if (!listfolder())
        return;
    // Said once connected, so that the practice knows its online backups go up encrypted.
    m_online.lbl3->setText(
        u"Veuillez choisir une de vos sauvegardes dans la liste de gauche pour la restaurer"_s +
        (m_accountKey.encrypts() ? u" (chiffrement actif)"_s : QString()));
}

void TBackupRestore::lst1Click() {
    if (!m_online.lst1->selectedItems().isEmpty())
        m_online.btn11->setEnabled(true);
}

void TBackupRestore::btn11Click() {
    const QList<QListWidgetItem*> selected = m_online.lst1->selectedItems();
    if (selected.isEmpty())
        return;
    const QString x = u'/' + selected.first()->data(Qt::UserRole).toString();
    runOnlineOperation([this, x] { downloadozip(x); });
}

// Every path is inside the base folder, whatever the process's current folder. No local file is
// touched before both the archive and its sidecar are down whole, and tempbck goes on every path.
void TBackupRestore::downloadozip(const QString& x) {
    const QString name = QString(x).remove(u'/');
    const cloud::TempFolderRemoval removal(m_basedir);
    m_requests.rstclnt2().setFallbackCharsetEncoding(u"UTF-16"_s);
    // A failure is shown and the restore ends as for a backup that is not whole. A connection to
    // the account that has expired ends it at once.
    std::exception_ptr expired;
    std::optional<cloud::BackupDownload> outcome;
    try {
        const TransferShare share(m_work, m_requests, *m_online.lbl3,
                                  u"Téléchargement de la sauvegarde ..."_s);
        const QString basedir = m_basedir;
        const cloud::AccountKey& key = m_accountKey;
        outcome =
            m_work.call([&] { return cloud::downloadBackup(m_requests, basedir, name, key); });
    } catch (const cloud::AccountExpired&) {
        expired = std::current_exception();
    } catch (const platform::Error& error) {
        MessageDialog::message(this, u"error: "_s + error.message());
    }
    m_requests.rstclnt2().setFallbackCharsetEncoding(u"UTF-8"_s);
    if (expired)
        std::rethrow_exception(expired);
    if (outcome != cloud::BackupDownload::Whole) {
        m_online.lbl3->setText(downloadFailureText(outcome));
        return;
    }
    const QString basedir = m_basedir;
    const QString taken = m_work.call([&] { return cloud::takeDownloadedBackup(basedir, name); });
    loadozip(taken);
}

void TBackupRestore::loadozip(const QString& x) {
    const QString basedir = m_basedir;
    WheelRestoreObserver observer(m_work, *m_local.prgw1, m_zipProgress,
                                  WheelRestoreObserver::OnSidecarFound::wheelStays, *m_online.lbl3);
    const archive::Clock clock = m_environment.clock;
    const archive::RestoreResult result = m_work.call([&] {
        return archive::restoreArchive(basedir, x + u".zip"_s, x + u".zip.ini"_s, clock, observer);
    });
    if (result) {
        m_online.lbl3->setText(paneltexts::restoreDone(QFileInfo(result.safetyCopy).fileName(),
                                                       qsizetype(result.skipped.size())));
        writestatus(archive::completion::RestoreDone);
        disable({m_online.btn11});
    } else {
        m_online.lbl3->setText(result.outcome == archive::RestoreResult::Outcome::NoRoom
                                   ? paneltexts::noRoomToRestore()
                                   : paneltexts::invalidArchive());
    }
}

} // namespace kestrova::app
