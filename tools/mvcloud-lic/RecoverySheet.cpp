#include "RecoverySheet.h"

#include "kestrova/cloud/AccountKey.h"
#include "kestrova/crypto/Secret.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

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

Reprendre la clé sur un nouvel ordinateur
  mvcloud-lic --take-key DOSSIER
puis tapez ou collez la clé ci-dessus.

Prouver cette fiche avant d'en avoir besoin
  mvcloud-lic --check DOSSIER --key
puis tapez la clé ci-dessus : la dernière sauvegarde en ligne est téléchargée, déchiffrée avec
elle et contrôlée entièrement, sans rien restaurer ni changer. « vérifiée » : la fiche est bonne.

Déchiffrer une sauvegarde à la main, sans Kestrova, avec l'outil libre « age »
1. Copiez la ligne de la clé, seule, dans un fichier texte nommé key.txt.
2. Téléchargez les deux fichiers du dossier de la sauvegarde : <nom>.zip.age et
   <nom>.zip.ini.age.
3. Déchiffrez-les :
     age -d -i key.txt -o <nom>.zip <nom>.zip.age
     age -d -i key.txt -o <nom>.zip.ini <nom>.zip.ini.age
Un fichier que age refuse (un message d'erreur au lieu d'un fichier complet) est altéré ou
incomplet : ne l'utilisez pas, même en partie ; prenez une autre sauvegarde.
Supprimez key.txt une fois le travail fini.
)"_s;

} // namespace

QString recoverySheetText(const crypto::AgeIdentity& identity, const QDateTime& made) {
    crypto::SecretText key;
    identity.writeText(key);
    QString keyText = QString::fromLatin1(key.text().data(), qsizetype(key.text().size()));
    const QString sheet =
        SheetTemplate.arg(made.toString(u"dd/MM/yyyy"_s), made.toString(u"HH:mm"_s), keyText,
                          QString::fromStdString(identity.recipient().text()));
    cloud::wipeText(keyText);
    return sheet;
}

QString writeRecoverySheet(const QString& folder, const QString& text, QString& error) {
    // A sheet already there may hold an older key: it is never written over.
    QString path = QDir(folder).filePath(u"mvcloud-cle-de-secours.txt"_s);
    for (int n = 2; QFile::exists(path); ++n)
        path = QDir(folder).filePath(u"mvcloud-cle-de-secours-%1.txt"_s.arg(n));
    QSaveFile file(path);
    QByteArray bytes = text.toUtf8();
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(bytes) == bytes.size() && file.commit();
    crypto::wipe(bytes.data(), std::size_t(bytes.size()));
    if (!written) {
        error = file.errorString();
        return {};
    }
    return path;
}

} // namespace kestrova::tools
