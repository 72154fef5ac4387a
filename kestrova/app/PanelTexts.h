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

// A backup that left files out still ends, but says how many it left out; an online backup that
// went up encrypted says so.
inline QString backupDone(qsizetype leftOut = 0, bool encrypted = false) {
    const QString done = encrypted ? QStringLiteral("Sauvegarde terminée (chiffrée)")
                                   : QStringLiteral("Sauvegarde terminée");
    if (leftOut == 0)
        return done;
    if (leftOut == 1)
        return done + QStringLiteral(" : 1 fichier non sauvegardé");
    return done + QStringLiteral(" : %1 fichiers non sauvegardés").arg(leftOut);
}

// Names the safety copy of the data the restore replaced, by its archive's file name.
inline QString restoreDone(const QString& safetyCopy) {
    return QStringLiteral("Restauration terminée (copie de sécurité : %1)").arg(safetyCopy);
}

inline QString invalidArchive() {
    return QStringLiteral("Erreur, Fichier de sauvegarde invalide");
}

} // namespace kestrova::app::paneltexts
