// The window's start-up steps.
#include "kestrova/app/BackupRestore.h"

#include "kestrova/app/DefaultErrorHandler.h"
#include "kestrova/app/FileDialog.h"
#include "kestrova/app/MessageDialog.h"
#include "kestrova/app/Picture.h"
#include "kestrova/archive/CrashLeftovers.h"
#include "kestrova/archive/RestoreMarker.h"
#include "kestrova/archive/StatusFile.h"
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/platform/NameLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

// A failing step is shown and ends the start-up; the window opens all the same.
void TBackupRestore::FormCreate() {
    // The "Parcourir" buttons, designed 24 pixels high, take the height of the edits beside them.
    m_local.btn1->resize(m_local.btn1->width(), m_local.edt1->height());
    m_online.btn5->resize(m_online.btn5->width(), m_online.edt2->height());
    m_basedir = m_environment.basedir;
    guarded(this, [this] { recoverFromACrash(); });
    guarded(this, [this] {
        loadcloudaccount();
        QFile::remove(archive::statusFilePath(m_basedir)); // a failure is not reported
        const QString backup = platform::resolveIgnoringCase(m_basedir, u"backup"_s);
        if (!QFileInfo(backup).isDir())
            QDir().mkdir(backup); // one level; a failure is not reported
        dlgOpen1->setInitialDir(backup);
        dlgSave1->setInitialDir(backup);
    });
}

// Interrupted renames are finished before any leftover goes, and only by the one Kestrova of this
// base folder: a second window leaves everything to the first, whose work may be under way.
void TBackupRestore::recoverFromACrash() {
    m_baseFolderLock.emplace(archive::baseFolderLockPath(m_basedir));
    if (!m_baseFolderLock->holds())
        return;
    archive::clearCrashLeftovers(m_basedir);
    const std::optional<QString> safetyCopy = archive::readRestoreMarker(m_basedir);
    if (!safetyCopy)
        return;
    MessageDialog::warning(
        this, u"La dernière restauration ne s'est pas terminée. Les données d'avant sont dans la "
              u"copie de sécurité « %1 » : restaurez-la pour revenir à l'état d'avant."_s.arg(
                  *safetyCopy));
    archive::removeRestoreMarker(m_basedir);
}

// Without the cloud account file the online panel cannot be reached (img1 disabled and hidden);
// with it the window opens on the online panel, as a click on img1 does, and the requests carry
// the token.
void TBackupRestore::loadcloudaccount() {
    cloud::loadcloudaccount(m_basedir, m_requests, m_olimit,
                            {[this] {
                                 m_local.img1->setEnabled(false);
                                 m_local.img1->setVisible(false);
                             },
                             [this] { img1Click(); },
                             [this](const cloud::AccountKey& key) {
                                 m_accountKey = key;
                             }});
}

} // namespace kestrova::app
