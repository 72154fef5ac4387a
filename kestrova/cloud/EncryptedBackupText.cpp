/*
 * Turns the reason of a failed decryption into the French text the user sees, with NoMatch told
 * apart from the rest.
 */
#include "kestrova/cloud/EncryptedBackupText.h"

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

QString decryptionFailureText(crypto::AgeFailure failure) {
    if (failure == crypto::AgeFailure::NoMatch)
        return u"Cette sauvegarde a été chiffrée avec une autre clé : utilisez sa fiche de secours"_s;
    return u"Erreur, la sauvegarde en ligne est altérée"_s;
}

} // namespace kestrova::cloud
