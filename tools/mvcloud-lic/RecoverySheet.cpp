/*
 * Builds the recovery text of an encryption key and stores it in a file of its own.
 * recoverySheetText fills a fixed French template from an identity and a date; writeRecoverySheet
 * takes finished text, picks a free file name and hands the bytes to writeOwnerOnlyFile. The two
 * share no state and meet only through the text the caller passes on. The key is copied on the
 * way: keyText and the UTF-8 bytes are wiped here, while the finished text stays with the caller.
 */
#include "RecoverySheet.h"

#include "kestrova/cloud/AccountKey.h"
#include "kestrova/crypto/Secret.h"

#include <QDir>
#include <QFile>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

// Placeholders: %1 the date, %2 the time, %3 the key, %4 the recipient. A percent sign followed by
// a digit anywhere else would be taken for another one. In a raw string backslashes and line
// breaks stand as typed, and a closing parenthesis followed by a double quote ends it, so the text
// must not contain that pair.
const QString SheetTemplate = uR"(KESTROVA - FICHE DE SECOURS DE LA CLÉ DES SAUVEGARDES EN LIGNE
Créée le %1 à %2.

Clé de chiffrement (secrète) :
%3

Destinataire public de cette clé (il ne permet pas de déchiffrer) :
%4

Pourquoi garder cette fiche
Les sauvegardes en ligne sont chiffrées avec cette clé avant de quitter l'ordinateur. Sans
elle, personne ne peut les relire : ni le prestataire de stockage, ni quelqu'un qui entrerait
dans le compte, ni vous. Si l'ordinateur est perdu, volé, en panne ou réinstallé, cette fiche
est le seul moyen de restaurer les données du cabinet depuis les sauvegardes en ligne.
Imprimez-la, rangez le papier en lieu sûr, loin de l'ordinateur (un coffre, un autre local),
puis supprimez ce fichier de l'ordinateur. Quiconque lit cette clé peut lire les sauvegardes :
ne l'envoyez pas par courriel et ne la rangez pas dans le compte de stockage en ligne.
Si la clé est changée un jour (mvcloud-lic --new-key --replace), les sauvegardes faites
avant le changement ne se déchiffreront qu'avec cette fiche-ci : gardez-la aussi.

Vérifier cette fiche dès maintenant, avant d'en avoir besoin
Dans une invite de commandes ouverte dans le dossier de Kestrova (dans l'Explorateur, tapez cmd
dans la barre d'adresse de ce dossier, puis Entrée), DOSSIER étant ce dossier, par exemple
C:\Mirovel :
  mvcloud-lic --check DOSSIER --key
puis tapez la clé ci-dessus. L'outil télécharge la dernière sauvegarde en ligne, la
déchiffre avec la clé tapée et la vérifie en entier, sans rien changer aux données.

Restaurer sur un nouvel ordinateur
1. Installez les programmes : copiez le contenu du paquet de Kestrova (kestrova.exe,
   mvcloud-lic.exe, age.exe et les autres fichiers) dans le dossier de Mirovel, par exemple
   C:\Mirovel.
2. Écrivez le fichier de compte. Dans une invite de commandes ouverte dans C:\Mirovel :
     mvcloud-lic --app-key CLÉ-DE-L-APPLICATION C:\Mirovel 5
   CLÉ-DE-L-APPLICATION est l'« App key » de l'application du cabinet, dans la console des
   applications du service de stockage ; 5 est le nombre de sauvegardes en ligne à garder.
   Ouvrez l'adresse affichée, connectez-vous avec le compte des sauvegardes, autorisez
   l'application et collez le code que la page affiche.
3. Reprenez la clé :
     mvcloud-lic --take-key C:\Mirovel
   puis tapez ou collez la clé ci-dessus.
4. Lancez Kestrova : panneau en ligne, « Mode Restauration », « Se Connecter », choisissez la
   sauvegarde dans la liste, puis « Restaurer ».

Déchiffrer une sauvegarde à la main, sans Kestrova, avec l'outil libre « age »
Où est age : sous Windows, age.exe est livré dans le dossier de Kestrova (rien à
télécharger) ; sous Linux, c'est le paquet « age » de la distribution.
1. Dans le compte de stockage en ligne, ouvrez le dossier de l'application
   (Applications/<nom de l'application>). Chaque sauvegarde y est un dossier à son nom, par
   exemple « MvBcK 02-01-2027 17-10-59 », qui contient deux fichiers : <nom>.zip.age et
   <nom>.zip.ini.age. Téléchargez les deux dans un même dossier de travail.
2. Dans ce dossier, créez le fichier key.txt qui contient la ligne de la clé, et rien d'autre :
   la clé seule sur une ligne, en majuscules comme ci-dessus, sans espace avant ni après,
   enregistrée en UTF-8 sans marque d'ordre d'octets (BOM) ; age refuse une clé en
   minuscules, entourée d'espaces ou précédée d'une BOM. Avec le Bloc-notes de Windows :
   Fichier, Enregistrer sous, Nom du fichier : key.txt, Encodage : « UTF-8 » (et non
   « UTF-8 avec BOM »).
3. Ouvrez une invite de commandes dans ce dossier. Sous Windows : copiez-y age.exe depuis le
   dossier de Kestrova, puis tapez cmd dans la barre d'adresse de l'Explorateur et Entrée.
   Sous Linux : un terminal dans ce dossier.
4. Tapez ces deux lignes, où <nom> est remplacé par le nom du dossier de la sauvegarde
   (les guillemets restent : le nom contient des espaces) :
     age -d -i key.txt -o "<nom>.zip" "<nom>.zip.age"
     age -d -i key.txt -o "<nom>.zip.ini" "<nom>.zip.ini.age"
Un fichier que age refuse (un message d'erreur au lieu d'un fichier complet) est altéré ou
incomplet : ne l'utilisez pas, même en partie ; prenez une autre sauvegarde.
Supprimez key.txt une fois le travail fini.
)"_s;

} // namespace

// The result holds the key in clear, so the caller has a secret in hand for as long as it keeps
// the text.
QString recoverySheetText(const crypto::AgeIdentity& identity, const QDateTime& made) {
    crypto::SecretText key;
    identity.writeText(key);
    QString keyText = QString::fromLatin1(key.text().data(), qsizetype(key.text().size()));
    // One call with all four values replaces them in a single pass, so a value is not itself
    // scanned for placeholders, as it would be with chained calls.
    const QString sheet =
        SheetTemplate.arg(made.toString(u"dd/MM/yyyy"_s), made.toString(u"HH:mm"_s), keyText,
                          QString::fromStdString(identity.recipient().text()));
    // Comes after the sheet is built, since arg reads keyText; the sheet has its own copy of the
    // characters.
    cloud::wipeText(keyText);
    return sheet;
}

SheetWritten writeRecoverySheet(const QString& folder, const QString& text) {
    // A sheet already there may hold an older key: it is never written over.
    QString path = QDir(folder).filePath(u"mvcloud-cle-de-secours.txt"_s);
    // writeOwnerOnlyFile replaces a file already at its path, so this search is what keeps older
    // sheets. If the plain name and -2 exist, n = 2 gives -2, n = 3 gives -3, and the loop stops
    // there.
    for (int n = 2; QFile::exists(path); ++n)
        path = QDir(folder).filePath(u"mvcloud-cle-de-secours-%1.txt"_s.arg(n));
    QByteArray bytes = text.toUtf8();
    std::optional<FileFailure> failure = writeOwnerOnlyFile(path, bytes);
    // Runs whether the write succeeded or failed, as the failure is only stored above. data()
    // would detach and wipe a fresh copy if another QByteArray still shared the buffer.
    crypto::wipe(bytes.data(), std::size_t(bytes.size()));
    return {path, std::move(failure)};
}

} // namespace kestrova::tools
