#pragma once

#include <QString>

// Texts that both panels show.
namespace kestrova::app::paneltexts {

inline QString title() {
    return QStringLiteral("Outil de sauvegarde et restauration du logiciel Mirovel");
}

inline QString chooseMode() {
    return QStringLiteral("Veuillez choisir un mode ci-dessus (Sauvegarde ou Restauration)");
}

inline QString backupDone() {
    return QStringLiteral("Sauvegarde terminée");
}

inline QString restoreDone() {
    return QStringLiteral("Restauration terminée");
}

inline QString invalidArchive() {
    return QStringLiteral("Erreur, Fichier de sauvegarde invalide");
}

} // namespace kestrova::app::paneltexts
