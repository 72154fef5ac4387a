// The online panel: its two modes, its action button and the listing both modes use.
#include "kestrova/app/BackupRestore.h"

#include "kestrova/cloud/AccountExpired.h"
#include "kestrova/cloud/TransferStop.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

// A mode change while a restore extracts would empty the list or retitle Connect under it.
void TBackupRestore::btn6Click() {
    if (m_busy)
        return;
    m_omodesave = true;
    m_omoderestore = false;
    m_online.Connect->setText(u"Sauvegarder"_s);
    m_online.Connect->setVisible(true);
    m_online.Connect->setEnabled(true);
    // Disabling the button of the mode just chosen marks it as current; the other is enabled so
    // that the user can switch back.
    disable({m_online.btn6});
    m_online.btn7->setEnabled(true);
    m_online.lst1->setVisible(false);
    m_online.btn11->setVisible(false);
    m_online.lbl3->setText(u"Cliquez sur le bouton ci-dessous pour démarrer la sauvegarde"_s);
}

void TBackupRestore::btn7Click() {
    if (m_busy)
        return;
    m_omoderestore = true;
    m_omodesave = false;
    m_online.Connect->setText(u"Se Connecter"_s);
    m_online.Connect->setVisible(true);
    m_online.Connect->setEnabled(true);
    m_online.btn6->setEnabled(true);
    disable({m_online.btn7});
    // Names left from an earlier listing go, so btn11 is disabled below: nothing is left to
    // restore until the next listing.
    m_online.lst1->clear();
    m_online.lst1->setVisible(true);
    disable({m_online.btn11});
    m_online.btn11->setVisible(true);
    m_online.lbl3->setText(
        u"Cliquez sur le bouton de connexion pour choisir une sauvegarde à restaurer"_s);
}

void TBackupRestore::ConnectClick() {
    // The busy check is made in runArchiveOperation, so none is needed here. The key is checked
    // before either mode sends a request. The mode flags exclude each other, so one click starts a
    // listing or a backup, not both.
    runOnlineOperation([this] {
        if (!accountKeyReadable())
            return;
        if (m_omoderestore) {
            m_online.Connect->setText(u"Actualiser"_s);
            list_files();
        }
        if (m_omodesave) {
            m_online.lbl3->setText(u"Veuillez patienter, la sauvegarde est en cours ..."_s);
            osave();
        }
    });
}

bool TBackupRestore::accountKeyReadable() {
    // A state other than Unreadable passes, so an account without a key is not stopped here.
    if (m_accountKey.state() != cloud::AccountKey::State::Unreadable)
        return true;
    m_online.lbl3->setText(cloud::UnreadableKeyText.toString());
    return false;
}

void TBackupRestore::runOnlineOperation(const std::function<void()>& operation) {
    runArchiveOperation(m_online.lbl3, [this, &operation] {
        // Set inside the operation, so a call refused because other work runs leaves the flag
        // alone. closeEvent reads it to decide whether to stop the requests.
        m_onlineRunning = true;
        // Resets the flag also when an error other than the two caught below leaves for
        // runArchiveOperation's handler.
        const auto ended = qScopeGuard([this] { m_onlineRunning = false; });
        try {
            operation();
        } catch (const cloud::AccountExpired& expired) {
            m_online.lbl3->setText(expired.message());
        } catch (const cloud::TransferStopped&) {
            // The window closes: nothing more to show.
        }
    });
}

std::optional<cloud::FolderListing> TBackupRestore::listfolder() {
    m_online.lst1->clear();
    disable({m_online.btn11});
    // The request runs on the worker while the window keeps answering; lst1 is touched only before
    // and after it, on the window's thread.
    std::optional<cloud::FolderListing> listing =
        m_work.call([this] { return m_requests.listFolder(); });
    if (!listing) {
        m_online.lbl3->setText(u"Erreur, la liste des sauvegardes en ligne est illisible"_s);
        // Absent means unreadable; an account with no backups gives a listing with no folders
        // instead.
        return std::nullopt;
    }
    // The item shows the name between quotes; the exact name beside it is what requests use.
    for (const cloud::ListedFolder& folder : std::as_const(listing->folders)) {
        // Passing lst1 as parent appends the item and gives the list its ownership, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(folder.text, m_online.lst1);
        item->setData(Qt::UserRole, folder.name);
    }
    return listing;
}

} // namespace kestrova::app
