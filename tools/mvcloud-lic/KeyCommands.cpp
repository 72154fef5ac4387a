#include "KeyCommands.h"

#include "MvcloudLic.h"
#include "RecoverySheet.h"

#include "kestrova/crypto/Secret.h"
#include "kestrova/platform/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

std::optional<cloud::CloudAccount> readAccount(const QString& folder, const Console& console) {
    try {
        std::optional<cloud::CloudAccount> account = cloud::readCloudAccount(folder);
        if (!account)
            reportFailure(console,
                          u"aucun fichier « mvcloud.lic » dans « %1 » : écrivez-le d'abord avec "
                          u"mvcloud-lic DOSSIER LIMITE."_s.arg(folder),
                          u"no \"mvcloud.lic\" in \"%1\": write it first with mvcloud-lic "
                          u"FOLDER LIMIT."_s.arg(folder));
        return account;
    } catch (const platform::Error& error) {
        reportFailure(console, error.message(), u"the account file cannot be read."_s);
        return std::nullopt;
    }
}

bool keyIsReadable(const cloud::AccountKey& key, const Console& console) {
    if (key.state() != cloud::AccountKey::State::Unreadable)
        return true;
    reportFailure(console,
                  u"la clé de chiffrement de « mvcloud.lic » est illisible : reprenez-la avec "
                  u"mvcloud-lic --take-key DOSSIER."_s,
                  u"the encryption key of \"mvcloud.lic\" is unreadable: take it back with "
                  u"mvcloud-lic --take-key FOLDER."_s);
    return false;
}

int newKey(const QString& folder, cloud::CloudAccount account, const Console& console) {
    if (account.key.encrypts())
        return reportFailure(
            console,
            u"« mvcloud.lic » contient déjà une clé de chiffrement ; les sauvegardes faites avec "
            u"elle ne se liraient plus sans elle. Pour installer une autre clé, utilisez "
            u"--take-key."_s,
            u"\"mvcloud.lic\" already holds an encryption key; the backups made with it could "
            u"not be read without it. To install another key, use --take-key."_s);
    const crypto::AgeIdentity identity = crypto::AgeIdentity::generate();
    QString sheet = recoverySheetText(identity, QDateTime::currentDateTime());
    QString error;
    const QString sheetPath = writeRecoverySheet(folder, sheet, error);
    cloud::wipeText(sheet);
    if (sheetPath.isEmpty())
        return reportFailure(console, u"impossible d'écrire la fiche de secours : %1"_s.arg(error),
                             u"cannot write the recovery sheet: %1"_s.arg(error));
    account.key = cloud::AccountKey(identity);
    if (!writeAccountFile(folder, account, console)) {
        QFile::remove(sheetPath);
        return Failed;
    }
    const QString recipient = QString::fromStdString(identity.recipient().text());
    console.out(
        u"Clé de chiffrement créée (destinataire public : %1). Imprimez la fiche de "
        u"secours « %2 », rangez-la loin de l'ordinateur, puis supprimez le fichier.\n"
        u"Encryption key made (public recipient: %1). Print the recovery sheet \"%2\", "
        u"keep it away from the computer, then delete the file."_s.arg(recipient, sheetPath));
    return Done;
}

int takeKey(const QString& folder, cloud::CloudAccount account, const Console& console) {
    const std::optional<cloud::AccountKey> key = readTypedKey(console);
    if (!key)
        return Failed;
    account.key = *key;
    if (!writeAccountFile(folder, account, console))
        return Failed;
    console.out(u"Clé de chiffrement installée (destinataire public : %1).\nEncryption key "
                u"installed (public recipient: %1)."_s.arg(
                    QString::fromStdString(key->identity().recipient().text())));
    return Done;
}

int showKey(const cloud::CloudAccount& account, const Console& console) {
    if (!account.key.encrypts()) {
        console.out(u"Aucune clé de chiffrement : les sauvegardes en ligne partent en clair.\n"
                    u"No encryption key: online backups go up in clear."_s);
        return Done;
    }
    console.out(u"Les sauvegardes en ligne sont chiffrées pour le destinataire public %1 (la clé "
                u"secrète n'est jamais affichée).\nOnline backups are encrypted to the public "
                u"recipient %1 (the secret key is never shown)."_s.arg(
                    QString::fromStdString(account.key.identity().recipient().text())));
    return Done;
}

} // namespace

int runKeyCommand(KeyCommand command, const QString& folder, const Console& console) {
    crypto::requireSodium();
    const std::optional<cloud::CloudAccount> account = readAccount(folder, console);
    if (!account)
        return Failed;
    switch (command) {
    case KeyCommand::New:
        return keyIsReadable(account->key, console) ? newKey(folder, *account, console) : Failed;
    case KeyCommand::Take:
        return takeKey(folder, *account, console);
    case KeyCommand::Show:
        return keyIsReadable(account->key, console) ? showKey(*account, console) : Failed;
    }
    return Failed;
}

// A key typed from the sheet may come in either case and with spaces around it.
std::optional<cloud::AccountKey> readTypedKey(const Console& console) {
    QString typed = console.readLine("Clé de chiffrement (non affichée) / Encryption key (not "
                                     "shown): ",
                                     Echo::Hidden);
    QString line = typed.trimmed().toUpper();
    cloud::wipeText(typed);
    const bool looksLikeKey = line.startsWith(u"AGE-SECRET-KEY-1"_s);
    const cloud::AccountKey key = cloud::AccountKey::fromLine(line);
    if (!key.encrypts() && !looksLikeKey) {
        reportFailure(console,
                      u"ce n'est pas une clé de chiffrement : une clé commence par "
                      u"« AGE-SECRET-KEY-1 »."_s,
                      u"this is not an encryption key: a key starts with \"AGE-SECRET-KEY-1\"."_s);
        return std::nullopt;
    }
    if (!key.encrypts()) {
        reportFailure(console,
                      u"la clé ne passe pas son contrôle : un caractère est mal tapé, en trop ou "
                      u"manquant. Vérifiez-la sur la fiche de secours."_s,
                      u"the key fails its checksum: a character is mistyped, added or missing. "
                      u"Check it against the recovery sheet."_s);
        return std::nullopt;
    }
    return key;
}

std::optional<cloud::AccountKey> keyToKeep(const QString& folder, const Console& console) {
    try {
        const std::optional<cloud::CloudAccount> account = cloud::readCloudAccount(folder);
        if (!account)
            return cloud::AccountKey();
        if (!keyIsReadable(account->key, console))
            return std::nullopt;
        return account->key;
    } catch (const platform::Error& error) {
        reportFailure(console, error.message(), u"the existing account file cannot be read."_s);
        return std::nullopt;
    }
}

bool writeAccountFile(const QString& folder, const cloud::CloudAccount& account,
                      const Console& console) {
    const QString path = QDir(folder).filePath(cloud::CloudAccountFileName.toString());
    QSaveFile file(path);
    QByteArray bytes = cloud::formatCloudAccount(account);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(bytes) == bytes.size() && file.commit();
    crypto::wipe(bytes.data(), std::size_t(bytes.size()));
    if (!written)
        reportFailure(console, u"impossible d'écrire « %1 » : %2"_s.arg(path, file.errorString()),
                      u"cannot write \"%1\": %2"_s.arg(path, file.errorString()));
    return written;
}

} // namespace kestrova::tools
