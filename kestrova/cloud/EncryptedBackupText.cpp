/*
 * Words a decryption failure for the user: one message for a key that does not match, another for
 * every other failure.
 */
#include "kestrova/cloud/EncryptedBackupText.h"

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

QString decryptionFailureText(crypto::AgeFailure failure) {
    if (failure == crypto::AgeFailure::NoMatch)
        return u"Erreur, la clé ne correspond pas à cette sauvegarde en ligne"_s;
    return u"Erreur, la sauvegarde en ligne est altérée"_s;
}

} // namespace kestrova::cloud
