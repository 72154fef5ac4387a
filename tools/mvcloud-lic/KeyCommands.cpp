/*
 * Carries out the commands that make, take back or show the encryption key of an account file, and
 * holds the key and file helpers the rest of the tool shares. runKeyCommand reads the account once
 * and hands it to newKey or takeKey, which change their own copy and put it on disk through
 * writeAccountFile, or to showKey, which writes nothing. A key already installed is replaced only
 * when replace is set, because backups encrypted to it need it to be read. Failures are reported
 * on the console where they are found, so callers only pass the result on. Texts holding secrets
 * are wiped once used.
 */
#include "KeyCommands.h"

#include "MvcloudLic.h"
#include "RecoverySheet.h"
#include "SecretFile.h"

#include "kestrova/crypto/Secret.h"
#include "kestrova/platform/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

// Serves both the messages and the write in writeAccountFile; reading goes by the folder instead,
// through readCloudAccount.
QString accountPath(const QString& folder) {
    return QDir(folder).filePath(cloud::CloudAccountFileName.toString());
}

// Returns nothing both when there is no file and when it cannot be read, each already reported, so
// the caller must not report again. Here a missing file is a failure, since a key command needs an
// account to work on; keyToKeep takes the same case as normal.
std::optional<cloud::CloudAccount> readAccount(const QString& folder, const Console& console) {
    try {
        std::optional<cloud::CloudAccount> account = cloud::readCloudAccount(folder);
        if (!account)
            reportFailure(console,
                          u"aucun fichier « mvcloud.lic » dans « %1 » : écrivez-le d'abord avec "
                          u"mvcloud-lic --app-key CLÉ DOSSIER LIMITE."_s.arg(folder),
                          u"no \"mvcloud.lic\" in \"%1\": write it first with mvcloud-lic "
                          u"--app-key KEY FOLDER LIMIT."_s.arg(folder));
        return account;
    } catch (const platform::Error& error) {
        reportFailure(console, error.message(),
                      u"\"%1\" cannot be read."_s.arg(accountPath(folder)));
        return std::nullopt;
    }
}

// Asks the key for its identity, so callers first make sure with encrypts() that there is one. The
// recipient is the public half and may be printed.
QString recipientOf(const cloud::AccountKey& key) {
    return QString::fromStdString(key.identity().recipient().text());
}

// Only the Unreadable state fails: an account without any key passes, and the caller then has to
// test encrypts() itself.
bool keyIsReadable(const QString& folder, const cloud::AccountKey& key, const Console& console) {
    if (key.state() != cloud::AccountKey::State::Unreadable)
        return true;
    reportFailure(console,
                  u"la clé de chiffrement de « %1 » est illisible : reprenez-la avec "
                  u"mvcloud-lic --take-key DOSSIER."_s.arg(accountPath(folder)),
                  u"the encryption key of \"%1\" is unreadable: take it back with "
                  u"mvcloud-lic --take-key FOLDER."_s.arg(accountPath(folder)));
    return false;
}

// Said whenever a key replaces another one, whose backups stay encrypted to it.
void sayOldSheetIsNeeded(const cloud::AccountKey& old, const Console& console) {
    // With no earlier key there are no backups that depend on it, and no recipient to print.
    if (!old.encrypts())
        return;
    console.out(u"Les sauvegardes en ligne faites avec l'ancienne clé (destinataire public : %1) "
                u"ne se déchiffrent qu'avec l'ancienne fiche de secours : gardez-la.\n"
                u"Online backups made with the old key (public recipient: %1) can be decrypted "
                u"only with the old recovery sheet: keep it."_s.arg(recipientOf(old)));
}

int newKey(const QString& folder, cloud::CloudAccount account, bool replace,
           const Console& console) {
    // Tested before anything is generated or written, so a refusal leaves the folder as it was.
    if (account.key.encrypts() && !replace)
        return reportFailure(
            console,
            u"« %1 » contient déjà une clé de chiffrement ; les sauvegardes faites avec elle ne "
            u"se liraient plus sans elle. Pour la remplacer par une nouvelle clé : mvcloud-lic "
            u"--new-key --replace DOSSIER ; les sauvegardes faites avec l'ancienne clé "
            u"demanderont alors l'ancienne fiche de secours, à garder."_s.arg(accountPath(folder)),
            u"\"%1\" already holds an encryption key; the backups made with it could not be read "
            u"without it. To replace it with a new key: mvcloud-lic --new-key --replace FOLDER; "
            u"the backups made with the old key will then need the old recovery sheet, to be "
            u"kept."_s.arg(accountPath(folder)));
    const crypto::AgeIdentity identity = crypto::AgeIdentity::generate();
    QString sheet = recoverySheetText(identity, QDateTime::currentDateTime());
    // The sheet is written before the key is installed. In the other order, a failed sheet would
    // leave an installed key with no recovery copy, and backups encrypted to it would be lost
    // along with the account file.
    const SheetWritten written = writeRecoverySheet(folder, sheet);
    // Wiped before the result is looked at, so the secret text is cleared on the failure path too.
    cloud::wipeText(sheet);
    if (written.failure)
        return reportFailure(console,
                             u"impossible d'écrire la fiche de secours « %1 » : %2"_s.arg(
                                 written.path, written.failure->french),
                             u"cannot write the recovery sheet \"%1\": %2"_s.arg(
                                 written.path, written.failure->english));
    // Kept aside because the next line overwrites it, and sayOldSheetIsNeeded must name the old
    // recipient at the end.
    const cloud::AccountKey old = account.key;
    account.key = cloud::AccountKey(identity);
    if (!writeAccountFile(folder, account, console)) {
        // The new key was not installed, so its sheet would describe a key no account uses; it is
        // taken away again.
        QFile::remove(written.path);
        return Failed;
    }
    console.out(u"Clé de chiffrement créée (destinataire public : %1). Imprimez la fiche de "
                u"secours « %2 », rangez-la loin de l'ordinateur, puis supprimez le fichier.\n"
                u"Encryption key made (public recipient: %1). Print the recovery sheet \"%2\", "
                u"keep it away from the computer, then delete the file."_s.arg(
                    recipientOf(account.key), written.path));
    sayOldSheetIsNeeded(old, console);
    return Done;
}

// Installs a key the user already has. No sheet is written, since the key comes from one.
// runKeyCommand does not call keyIsReadable before this command: taking the key back is the very
// remedy that message gives for an unreadable one.
int takeKey(const QString& folder, cloud::CloudAccount account, bool replace,
            const Console& console) {
    const std::optional<cloud::AccountKey> typed = readTypedKey(console);
    if (!typed)
        return Failed;
    const cloud::AccountKey& key = *typed;
    // Keys are compared by public recipient, and encrypts() comes first because recipientOf needs
    // an identity. Typing the installed key again gives false: the file is written anew without
    // asking for replace, and no word is said about an old sheet.
    const bool another = account.key.encrypts() && recipientOf(account.key) != recipientOf(key);
    if (another && !replace)
        return reportFailure(
            console,
            u"« %1 » contient une autre clé de chiffrement (destinataire public : %2) ; rien n'a "
            u"changé. Pour la remplacer par celle-ci : mvcloud-lic --take-key --replace "
            u"DOSSIER ; les sauvegardes faites avec la clé installée demanderont alors sa fiche "
            u"de secours, à garder."_s.arg(accountPath(folder), recipientOf(account.key)),
            u"\"%1\" holds another encryption key (public recipient: %2); nothing changed. To "
            u"replace it with this one: mvcloud-lic --take-key --replace FOLDER; the backups made "
            u"with the installed key will then need its recovery sheet, to be kept."_s.arg(
                accountPath(folder), recipientOf(account.key)));
    const cloud::AccountKey old = account.key;
    account.key = key;
    if (!writeAccountFile(folder, account, console))
        return Failed;
    console.out(u"Clé de chiffrement installée (destinataire public : %1).\nEncryption key "
                u"installed (public recipient: %1)."_s.arg(recipientOf(key)));
    if (another)
        sayOldSheetIsNeeded(old, console);
    return Done;
}

// Having no key is a valid answer and ends in Done, not in a failure.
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

int runKeyCommand(KeyCommand command, const QString& folder, bool replace, const Console& console) {
    // Must come before the account is read and before any key is made or parsed, as these rely on
    // the crypto library being ready.
    crypto::requireSodium();
    const std::optional<cloud::CloudAccount> account = readAccount(folder, console);
    if (!account)
        return Failed;
    switch (command) {
    case KeyCommand::New:
        // With --replace an unreadable key goes too: nothing could decrypt with it anyway.
        return replace || keyIsReadable(folder, account->key, console)
                   ? newKey(folder, *account, replace, console)
                   : Failed;
    case KeyCommand::Take:
        return takeKey(folder, *account, replace, console);
    case KeyCommand::Show:
        return keyIsReadable(folder, account->key, console) ? showKey(*account, console) : Failed;
    }
    // Reached only if command holds a value outside the enum; each case above returns.
    return Failed;
}

// A key typed from the sheet may come in either case and with spaces around it.
std::optional<cloud::AccountKey> readTypedKey(const Console& console) {
    QString typed = console.readLine("Clé de chiffrement (non affichée) / Encryption key (not "
                                     "shown): ",
                                     Echo::Hidden);
    // Brings " age-secret-key-1abc " to "AGE-SECRET-KEY-1ABC", the form both the prefix test and
    // fromLine are given.
    QString line = typed.trimmed().toUpper();
    cloud::wipeText(typed);
    // Noted before the line is wiped, since it chooses the message below: without the prefix the
    // text is no key at all, with it the key was most likely mistyped.
    const bool looksLikeKey = line.startsWith(u"AGE-SECRET-KEY-1"_s);
    const cloud::AccountKey key = cloud::AccountKey::fromLine(line);
    cloud::wipeText(line);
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

// Has three outcomes the caller must tell apart: an empty AccountKey when there is no file, the
// installed key, or nothing when going on would write over a key that could not be read. Only the
// last one is a failure.
std::optional<cloud::AccountKey> keyToKeep(const QString& folder, const Console& console) {
    try {
        const std::optional<cloud::CloudAccount> account = cloud::readCloudAccount(folder);
        if (!account)
            return cloud::AccountKey();
        if (!keyIsReadable(folder, account->key, console))
            return std::nullopt;
        return account->key;
    } catch (const platform::Error& error) {
        reportFailure(console, error.message(),
                      u"the existing \"%1\" cannot be read."_s.arg(accountPath(folder)));
        return std::nullopt;
    }
}

bool writeAccountFile(const QString& folder, const cloud::CloudAccount& account,
                      const Console& console) {
    const QString path = accountPath(folder);
    QByteArray bytes = cloud::formatCloudAccount(account);
    const std::optional<FileFailure> failure = writeOwnerOnlyFile(path, bytes);
    // The formatted bytes hold the tokens and the key, so they are cleared whether or not the
    // write succeeded, and before the failure is reported.
    crypto::wipe(bytes.data(), std::size_t(bytes.size()));
    if (failure)
        reportFailure(console, u"impossible d'écrire « %1 » : %2"_s.arg(path, failure->french),
                      u"cannot write \"%1\": %2"_s.arg(path, failure->english));
    return !failure;
}

} // namespace kestrova::tools
