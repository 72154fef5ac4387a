#pragma once

#include <QString>

namespace kestrova::archive {

// An entry of an archive that an extraction did not write, and why (in French).
struct SkippedEntry {
    QString name; // relative to the target folder, "/" between parts; as stored when it leaves it
    QString reason;
};

namespace skipreason {

inline QString outsideTheFolder() {
    return QStringLiteral("chemin hors du dossier de Mirovel");
}
inline QString readAsSomethingElse() {
    return QStringLiteral("nom que Windows lit autrement");
}
inline QString outsideTheDataTree() {
    return QStringLiteral("hors des données de Mirovel");
}
inline QString theArchiveItself() {
    return QStringLiteral("mènerait à l'archive restaurée ou à sa somme de contrôle");
}
inline QString sameNameInOtherLetters() {
    return QStringLiteral("même nom qu'un autre fichier de l'archive, à la casse près");
}
inline QString throughALink() {
    return QStringLiteral("lien symbolique ou jonction sur le chemin, non suivi");
}

} // namespace skipreason

} // namespace kestrova::archive
