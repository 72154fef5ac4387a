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

// A backup that left files out still ends, but says how many it left out.
inline QString backupDone(qsizetype leftOut = 0) {
    if (leftOut == 0)
        return QStringLiteral("Sauvegarde terminée");
    if (leftOut == 1)
        return QStringLiteral("Sauvegarde terminée : 1 fichier non sauvegardé");
    return QStringLiteral("Sauvegarde terminée : %1 fichiers non sauvegardés").arg(leftOut);
}

// Names the safety copy of the data the restore replaced, by its archive's file name.
inline QString restoreDone(const QString& safetyCopy) {
    return QStringLiteral("Restauration terminée (copie de sécurité : %1)").arg(safetyCopy);
}

inline QString invalidArchive() {
    return QStringLiteral("Erreur, Fichier de sauvegarde invalide");
}

} // namespace kestrova::app::paneltexts
