#pragma once

#include "kestrova/app/BackgroundWork.h"
#include "kestrova/app/LocalPanel.h"
#include "kestrova/app/OnlinePanel.h"
#include "kestrova/app/WindowEnvironment.h"
#include "kestrova/archive/ArchiveRestore.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/cloud/AccountKey.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/platform/FileLock.h"

#include <QMargins>
#include <QWidget>

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

class QLabel;

namespace kestrova::app {

class FileDialog;

// Kestrova's one window: the local panel and the online panel, one shown at a time. The
// handlers keep the names of the controls and events they serve; each one shows its errors
// through the default error handler and leaves the window in the state its last step reached.
// One file for each part: BackupRestoreStartUp.cpp, BackupRestoreLocal.cpp (the local panel),
// BackupRestoreOnline.cpp (the online panel's modes and listing), BackupRestoreOnlineBackup.cpp,
// BackupRestoreOnlineRestore.cpp; the rest, closing included, in BackupRestore.cpp.
class TBackupRestore final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBackupRestore)

public:
    // Lays out both panels and runs the start-up steps (FormCreate).
    explicit TBackupRestore(WindowEnvironment environment, QWidget* parent = nullptr);
    ~TBackupRestore() override;

    const QString& basedir() const { return m_basedir; }

    // Appends a completion code to the status file; throws platform::Error when it cannot.
    void writestatus(int code);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class CloseState {
        Open,
        Pending, // closing was asked while an archive operation ran; code 0 is written
        Closing, // the operation has ended: the window closes without writing again
    };

    // Centres the window with its frame, as far as the frame is known yet.
    void centreOnPrimaryScreen();
    void centreWithTheFrameShown();

    void FormCreate();
    // Holds the base folder's lock while the window lives; when it has it, puts right what a
    // crash left and says when the last restore did not end.
    void recoverFromACrash();
    void loadcloudaccount();
    void FormClose();
    void img1Click();
    void img2Click();
    void btn1Click();
    void btn2Click();
    void btn3Click();
    void btn4Click();
    void savezip();
    void loadzip();
    // What the local panel shows at each step of a backup.
    void showBackupStep(archive::BackupMilestone step);

    // The online panel: its two modes and its action button.
    void btn6Click();
    void btn7Click();
    void ConnectClick();
    // Whether the account's key can be used; when it cannot, lbl3 says so and nothing is sent.
    bool accountKeyReadable();
    // The folder listing of the root into lst1, emptied first, with btn11 disabled. Absent when
    // the answer cannot be read: lbl3 then says so and lst1 stays empty.
    std::optional<cloud::FolderListing> listfolder();

    // The online backup.
    void osave();
    void saveOzip();
    // Lists the online backups and chooses the oldest beyond the limit, as paths; absent, with
    // lbl3 saying so, when the listing or the age of a backup cannot be read. Nothing is deleted
    // here: only a stored backup may replace others.
    std::optional<QStringList> verifylimit();
    void createOfolder();
    // Uploads the archive and its sidecar and reports completion; false, with the failure
    // reported and the new online folder deleted, unless both were stored.
    bool uploadOfile();
    void deleteofile(const QString& x);
    // Deletes the online folder of a failed backup; a failure to do so is passed over.
    void deleteOfolder(const QString& x);

    // The online restore.
    void list_files();
    void lst1Click();
    void btn11Click();
    void downloadozip(const QString& x);
    void loadozip(const QString& x);

    // Disables the controls; the keyboard focus stays with the window rather than moving on.
    void disable(std::initializer_list<QWidget*> controls);
    // The base folder's backup folder, found ignoring case.
    QString backupFolder() const;
    // A new backup's name in folder by the naming rule, never one that exists, into the save
    // dialog and edt1.
    void proposeBackupName(const QString& folder);

    // Runs one backup, restore or listing of either panel, refused while another runs (a restore
    // processes window events as it goes); shows its error, then carries out a close that came in
    // meanwhile. A close asked meanwhile is told in status, the running panel's status label.
    void runArchiveOperation(QLabel* status, const std::function<void()>& operation);
    // The same for a workflow of the online panel. A connection to the account that has expired
    // ends it at the request that found out, with the reason in lbl3: nothing more is sent, so
    // nothing is uploaded or deleted after it. A close meanwhile stops its requests: the transfer
    // under way ends, a half backup's folder is deleted if that can be done in the stop's grace,
    // and the window closes once the local step under way, if any, has ended.
    void runOnlineOperation(const std::function<void()>& operation);

    WindowEnvironment m_environment;
    QString m_basedir;
    bool m_modesave = false;
    bool m_moderestore = false;
    bool m_omodesave = false;
    bool m_omoderestore = false;
    QString m_ozipname;                 // the archive of the last online backup
    qsizetype m_ozipLeftOut = 0;        // the files of the data folders it left out
    QString m_olimit;                   // the limit of online backups, as the account file holds it
    cloud::AccountKey m_accountKey;     // encrypts online backups when it holds an identity
    cloud::CloudRequests m_requests;    // rstclnt1, rstclnt2 and their three requests
    archive::ZipProgress m_zipProgress; // keeps previousfilename for the window's lifetime
    bool m_busy = false;
    bool m_onlineRunning = false; // the busy work is a workflow of the online panel
    CloseState m_closeState = CloseState::Open;
    QLabel* m_runningStatus = nullptr;    // the status label of the panel whose work runs
    QMargins m_centredWithFrame;          // the frame the window was last centred with
    bool m_centredWithShownFrame = false; // centred again once the platform drew the frame
    BackgroundWork m_work;                // the long work, off the window's thread
    std::optional<platform::FileLock> m_baseFolderLock;

    LocalPanel m_local;
    OnlinePanel m_online;
    FileDialog* dlgOpen1;
    FileDialog* dlgSave1;
};

} // namespace kestrova::app
