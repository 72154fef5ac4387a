// The local panel: its two modes, the choice of the archive, the local backup and restore.
#include "kestrova/app/BackupRestore.h"

#include "kestrova/app/FileDialog.h"
#include "kestrova/app/PanelTexts.h"
#include "kestrova/app/TransferShare.h"
#include "kestrova/app/WheelRestoreObserver.h"
#include "kestrova/archive/ArchiveName.h"
#include "kestrova/archive/ArchiveRestore.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/FreeArchiveName.h"
#include "kestrova/archive/StatusFile.h"
#include "kestrova/controls/ProgressWheel.h"
#include "kestrova/platform/NameLookup.h"
#include "kestrova/platform/ThreadPriority.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

// The keyboard focus stays with the window instead of moving on to the next control, where the
// edit would select all its text.
void TBackupRestore::disable(std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls) {
        if (control->hasFocus())
            setFocus(Qt::OtherFocusReason);
        control->setEnabled(false);
    }
}

void TBackupRestore::btn2Click() {
    if (m_busy)
        return; // online work may be under way, moving this wheel
    m_local.prgw1->setPosition(0);
    disable({m_local.btn2});
    m_local.btn3->setEnabled(true);
    m_modesave = true;
    m_moderestore = false;
    m_local.btn4->setText(u"Sauvegarder"_s);
    m_local.lbl2->setText(u"Mode Sauvegarde"_s);
    m_local.btn4->setVisible(true);
    m_local.btn1->setEnabled(true);
    m_local.edt1->setEnabled(true);
    m_local.edt1->clear();
    dlgOpen1->setFileName(QString());
    proposeBackupName(backupFolder());
    m_local.btn4->setEnabled(true);
}

QString TBackupRestore::backupFolder() const {
    return platform::resolveIgnoringCase(m_basedir, u"backup"_s);
}

// In the backup folder edt1 shows a backslash and the file name, elsewhere the whole path, as after
// a choice in the dialog.
void TBackupRestore::proposeBackupName(const QString& folder) {
    const QString path = archive::freeArchivePath(
        archive::archivePathIn(folder, archive::BackupPrefix, m_environment.clock));
    dlgSave1->setFileName(path);
    m_local.edt1->setText(folder == backupFolder() ? u'\\' + QFileInfo(path).fileName()
                                                   : QDir::toNativeSeparators(path));
}

void TBackupRestore::btn3Click() {
    if (m_busy)
        return;
    m_local.prgw1->setPosition(0);
    m_local.btn2->setEnabled(true);
    disable({m_local.btn3});
    m_moderestore = true;
    m_modesave = false;
    m_local.btn4->setText(u"Restaurer"_s);
    m_local.lbl2->setText(u"Mode Restauration"_s);
    m_local.btn4->setVisible(true);
    m_local.btn1->setEnabled(true);
    m_local.edt1->setEnabled(true);
    m_local.edt1->clear();
    dlgSave1->setFileName(QString());
    m_local.btn4->setEnabled(false); // until an archive is chosen
}

void TBackupRestore::btn1Click() {
    if (m_busy)
        return;
    FileDialog* dialog = m_modesave ? dlgSave1 : m_moderestore ? dlgOpen1 : nullptr;
    if (dialog == nullptr || !dialog->execute())
        return;
    m_local.edt1->setText(QDir::toNativeSeparators(dialog->fileName()));
    m_local.btn4->setEnabled(true);
}

void TBackupRestore::btn4Click() {
    // The design colours, back after the red of a refused restore.
    m_local.prgw1->setColorDoneMin(controls::clYellow);
    m_local.prgw1->setColorDoneMax(controls::clGreen);
    if (m_modesave)
        runArchiveOperation(m_local.lbl2, [this] { savezip(); });
    else if (m_moderestore)
        runArchiveOperation(m_local.lbl2, [this] { loadzip(); });
}

// The text of edt1 is never read: the save dialog names the archive. The build runs on the worker;
// the wheel shows its steps and, from 16 on, the share of the bytes compressed.
void TBackupRestore::savezip() {
    m_local.lbl2->setText(u"Sauvegarde en cours ..."_s);
    disable({m_local.btn2, m_local.btn1, m_local.btn3, m_local.btn4});
    const QString basedir = m_basedir;
    const QString archivePath = dlgSave1->fileName();
    controls::TProgressWheel* wheel = m_local.prgw1;
    LatestValue compressed(m_work, [wheel](int position) { wheel->setPosition(position); });
    archive::BackupOptions options;
    options.compressed = [&](qint64 done, qint64 total) {
        compressed.set(shareBetween(16, 90, done, total));
    };
    const archive::BackupResult result = m_work.call([&] {
        platform::enterBackground(); // the worker ends with the backup
        return archive::buildBackup(
            basedir, archivePath,
            [&](archive::BackupMilestone step) {
                m_work.post([this, step] { showBackupStep(step); });
            },
            options);
    });
    m_local.lbl2->setText(paneltexts::backupDone(qsizetype(result.leftOut.size())));
    m_local.prgw1->setPosition(100);
    writestatus(archive::completion::BackupDone);
    // The next run writes a new backup, never over the one just made.
    proposeBackupName(QFileInfo(archivePath).path());
    for (QPushButton* button : {m_local.btn1, m_local.btn3, m_local.btn4})
        button->setEnabled(true);
}

void TBackupRestore::showBackupStep(archive::BackupMilestone step) {
    switch (step) {
    case archive::BackupMilestone::ArchiveCreated:
        m_local.prgw1->setPosition(9);
        break;
    case archive::BackupMilestone::ExtraFilesCollected:
        // Reached when the compression began; the wheel never goes back.
        m_local.prgw1->setPosition(std::max(m_local.prgw1->position(), 16));
        break;
    case archive::BackupMilestone::ExtraFilesAdded:
        m_local.prgw1->setPosition(91);
        m_local.lbl2->setText(u"Apposition de la somme de contrôle"_s);
        break;
    case archive::BackupMilestone::DigestComputed:
        m_local.prgw1->setPosition(95);
        break;
    }
}

// The text of edt1 is never read: the open dialog names the archive.
void TBackupRestore::loadzip() {
    m_local.lbl2->setText(u"Restauration en cours ..."_s);
    disable({m_local.btn2, m_local.btn1, m_local.btn3, m_local.btn4});
    m_local.lbl2->setText(u"Vérification de la validité du fichier"_s);
    const QString basedir = m_basedir;
    const QString archive = dlgOpen1->fileName();
    WheelRestoreObserver observer(m_work, *m_local.prgw1, m_zipProgress,
                                  WheelRestoreObserver::OnSidecarFound::wheelTo99, *m_local.lbl2);
    const archive::Clock clock = m_environment.clock;
    const archive::RestoreResult result = m_work.call([&] {
        return archive::restoreArchive(basedir, archive, archive::sidecarPath(archive), clock,
                                       observer);
    });
    if (result) {
        m_local.prgw1->setPosition(100);
        m_local.lbl2->setText(paneltexts::restoreDone(QFileInfo(result.safetyCopy).fileName(),
                                                      qsizetype(result.skipped.size())));
        writestatus(archive::completion::RestoreDone);
    } else {
        m_local.lbl2->setText(result.outcome == archive::RestoreResult::Outcome::NoRoom
                                  ? paneltexts::noRoomToRestore()
                                  : paneltexts::invalidArchive());
        m_local.prgw1->setPosition(44);
        m_local.prgw1->setColorDoneMin(controls::clRed);
        m_local.prgw1->setColorDoneMax(controls::clRed);
    }
    for (QPushButton* button : {m_local.btn2, m_local.btn1, m_local.btn4})
        button->setEnabled(true);
}

} // namespace kestrova::app
