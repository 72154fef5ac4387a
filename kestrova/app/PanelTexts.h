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

// Names the safety copy of the data the restore replaced, by its archive's file name, and says
// how many files of the archive it did not restore.
inline QString restoreDone(const QString& safetyCopy, qsizetype notRestored = 0) {
    if (notRestored == 0)
        return QStringLiteral("Restauration terminée (copie de sécurité : %1)").arg(safetyCopy);
    if (notRestored == 1)
        return QStringLiteral("Restauration terminée : 1 fichier non restauré (copie de sécurité "
                              ": %1)")
            .arg(safetyCopy);
    return QStringLiteral("Restauration terminée : %1 fichiers non restaurés (copie de sécurité : "
                          "%2)")
        .arg(notRestored)
        .arg(safetyCopy);
}

inline QString noRoomToRestore() {
    return QStringLiteral("Espace insuffisant sur le disque pour restaurer cette sauvegarde");
}

inline QString invalidArchive() {
    return QStringLiteral("Erreur, Fichier de sauvegarde invalide");
}

} // namespace kestrova::app::paneltexts
