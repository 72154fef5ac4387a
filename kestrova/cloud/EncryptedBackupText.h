#pragma once

#include "kestrova/crypto/AgeFailure.h"

#include <QString>
#include <QStringView>

namespace kestrova::cloud {

// An online restore of an encrypted folder with no key on the fifth line of the account file.
inline constexpr QStringView NoKeyInstalledText =
    u"Erreur, cette sauvegarde en ligne est chiffrée et aucune clé n'est installée";

// What an online restore shows when a downloaded file does not decrypt: the key belongs to
// other backups, or the file was altered, cut short or followed by extra bytes.
QString decryptionFailureText(crypto::AgeFailure failure);

} // namespace kestrova::cloud
