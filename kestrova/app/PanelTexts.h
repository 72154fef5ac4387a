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

} // namespace kestrova::app::paneltexts
