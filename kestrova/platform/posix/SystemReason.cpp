/*
 * Turns an errno value into a French sentence, several values sharing one. The functions in cause
 * return codes that reason lists, so a failure the program finds itself can be worded like the
 * system's.
 */
#include "kestrova/platform/ErrorText.h"

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::platform::errortext {

QString reason(int systemError) {
    switch (systemError) {
    case ENOENT:
        return u"Le fichier spécifié est introuvable."_s;
    case ENOTDIR:
        return u"Le chemin d'accès spécifié est introuvable."_s;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return u"Accès refusé."_s;
    case ENOSPC:
    case EDQUOT:
        return u"Espace insuffisant sur le disque."_s;
    case EFBIG:
        return u"La taille du fichier dépasse la limite autorisée et ne peut pas être enregistrée."_s;
    case EBUSY:
    case ETXTBSY:
        return u"Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un "
               u"autre processus."_s;
    case ENAMETOOLONG:
        return u"Le nom de fichier ou l'extension est trop long."_s;
    case EEXIST:
        return u"Impossible de créer un fichier déjà existant."_s;
    default:
        // strerror ends without a full stop, unlike the sentences above, and its text is in the
        // locale's encoding.
        return QString::fromLocal8Bit(std::strerror(systemError)) + u'.';
    }
}

int lastSystemError() {
    // Call it right after the failure, before another call changes errno.
    return errno;
}

namespace cause {
int nameTooLong() {
    return ENAMETOOLONG;
}
int fileTooLarge() {
    return EFBIG;
}
int fileInUse() {
    return EBUSY;
}
} // namespace cause

} // namespace kestrova::platform::errortext
