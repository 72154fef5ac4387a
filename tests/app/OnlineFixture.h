#pragma once

#include "WindowFixture.h"

#include "ServiceEmulator.h"

#include "kestrova/cloud/ServiceSettings.h"

#include <QString>
#include <QStringList>

namespace kestrova::testing {

// Kestrova's window on its own Mirovel folder and on a storage-service emulator of its own, with
// a cloud account file for the emulator's token.
class OnlineTest : public WindowTest {
protected:
    OnlineTest();

    // Writes the cloud account file with the limit as its second line, then opens the window with
    // the settings given (by default the emulator's).
    void openOnline(const QString& olimit);
    void openOnline(const QString& olimit, const cloud::ServiceSettings& service);

    // A path in the account's storage.
    QString online(const QString& relative) const;
    // What the account's root holds, by name.
    QStringList onlineRoot() const;
    // The names in the order onlineRoot gives them.
    static QStringList byName(QStringList names);
    // An online backup of the data tree as it now stands: the folder name holding name.zip and
    // name.zip.ini, made by the archive core.
    void makeOnlineBackup(const QString& name);
    // Empty folders in the account's root, made on the storage's own side, so that a name no
    // Windows file name can hold (a '"') is made under Wine too.
    void makeOnlineFolders(const QStringList& names);
    // Online backups as retention sees them, oldest first: each folder holds its archive, stored
    // by the service an hour after the one before, long before any backup a test makes.
    void makeAgedBackups(const QStringList& names);

    // The name of the online backup that a backup now makes.
    QString newOnlineName() const;
    // "Mode Restauration", "Mode Sauvegarde", then "Sauvegarder".
    void backupOnline();
    // "Mode Restauration", "Se Connecter", a click on the item showing name, then "Restaurer".
    void restoreOnline(const QString& name);
    // The same, short of the click on "Restaurer": the backup listed and chosen.
    void chooseOnline(const QString& name);

    // A click on the item of lst1 at row.
    void clickListItem(int row);
    QString lbl3() const;
    QStringList lst1Items() const;
    // The routes the service was asked for since the last call, in order ("files/upload", ...).
    QStringList takeRoutes();

    ServiceEmulator m_service;
};

} // namespace kestrova::testing
